// platform/ini/IniModel.h — an INI file held in memory, line for line.
//
// CIniModel parses a file's bytes once into lines (split at LF, CRLF or CR
// alone) grouped into sections, keeps every line's bytes and line end, and
// indexes the first occurrence of each section and of each key in a section
// (ASCII-case-folded hash maps), so a look-up costs a hash probe. Edits
// change the model in place (replace one line, add one at the end of a
// section, add a section at the end, drop lines) in O(1) amortised each;
// Serialize() writes the whole file back in one linear pass, every line not
// edited byte for byte. Not thread-safe: one owner at a time.
#ifndef ZOUNDATA_PLATFORM_INI_INIMODEL_H_
#define ZOUNDATA_PLATFORM_INI_INIMODEL_H_

#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Hash of a name without regard to the case of A-Z.
struct CIniFoldHash {
  size_t operator()(std::string_view sv) const;
};
// Equality of names without regard to the case of A-Z.
struct CIniFoldEq {
  bool operator()(std::string_view a, std::string_view b) const;
};

class CIniModel {
 public:
  CIniModel();

  // Replaces the model with the parse of n bytes at p (any bytes at all).
  // Throws std::bad_alloc.
  void Parse(const char* p, size_t n);

  // The readable value of key svKey in section svSection (names trimmed and
  // matched without regard to case): the text after the key's first '=',
  // cut at a NUL byte, trimmed, and without one pair of matching quotes that
  // wraps it. FALSE when the section or the key is missing.
  bool FindValue(std::string_view svSection, std::string_view svKey, std::string* pstrValue);
  // Appends each section's name, zero-terminated, to *pstrList.
  void ListSections(std::string* pstrList) const;
  // Appends the names of section svSection's keys, each zero-terminated, to
  // *pstrList; lines starting with ';' are left out.
  void ListKeys(std::string_view svSection, std::string* pstrList);

  // Sets the key to svValue (its leading blanks dropped), adding the key at
  // the end of its section, or the section at the end of the file. Returns
  // whether the model changed.
  bool SetValue(std::string_view svSection, std::string_view svKey, std::string_view svValue);
  // Drops the key's line; returns whether there was one.
  bool DeleteKey(std::string_view svSection, std::string_view svKey);
  // Drops the section's header and all its lines; returns whether it existed.
  bool DeleteSection(std::string_view svSection);

  // TRUE once an edit changed the model since Parse().
  bool IsModified() const { return m_bModified; }
  // The file's bytes as the model now holds them. Throws std::bad_alloc.
  void Serialize(std::string* pstrOut) const;

  // The bytes trimmed around names and values.
  static bool IsBlank(unsigned char c);
  static std::string_view Trim(std::string_view sv);

 private:
  typedef std::unordered_map<std::string_view, size_t, CIniFoldHash, CIniFoldEq> CNameMap;

  struct CLine {
    const char* m_pText;  // the line's bytes, without its line end
    size_t m_nLength;     // count of those bytes
    uint8_t m_nEol;       // its line end: 0 none, 1 LF, 2 CRLF, 3 CR
    uint8_t m_nSkip;      // leading bytes that are not text (a byte-order mark)
    bool m_bDeleted;      // dropped by an edit
  };
  struct CSection {
    size_t m_iHeader;              // index of the header line; npos for the lines before any
    std::string_view m_svName;     // the trimmed name
    std::vector<size_t> m_arrBody; // indexes of the lines up to the next header
    bool m_bDeleted;               // dropped with all its lines
    bool m_bIndexed;               // m_mapKeys has been built
    CNameMap m_mapKeys;            // first line of each key name
  };

  bool fnIsHeader(const CLine& line, std::string_view* psvName) const;
  bool fnSplitKey(const CLine& line, std::string_view* psvName, std::string_view* psvRaw) const;
  CSection* fnFindSection(std::string_view svSection);
  void fnIndex(CSection& section);
  size_t fnAddLine(std::string&& strText);

  std::string m_strText;             // the bytes parsed, never changed afterwards
  std::deque<std::string> m_dqAdded; // texts of lines added or edited (stable addresses)
  std::vector<CLine> m_arrLines;     // every line, in file order, then those added
  std::vector<CSection> m_arrSections;  // the lines before any header, then each section
  CNameMap m_mapSections;            // first section of each name
  uint8_t m_nEol;                    // line end for the lines added
  size_t m_nBytes;                   // rough size of the serialised file
  bool m_bModified;                  // an edit changed the model
};

#endif  // ZOUNDATA_PLATFORM_INI_INIMODEL_H_
