// platform/ini/IniText.h — an INI file's bytes as the text the model reads,
// and the model's text as the bytes written back.
//
// A file that begins with the UTF-16 little-endian mark (FF FE) holds
// UTF-16 LE text: the model reads it converted to the active code page, and
// a write converts the model's text back, behind the mark. A file holding
// nothing but the mark counts as one line without a line end, so what is
// written into it starts with CRLF. Every other file is 8-bit text, read in
// place: a UTF-8 byte-order mark is text of the first line. A file that
// begins with the UTF-16 big-endian mark (FE FF) is not understood: it reads
// as empty and is never written, since 8-bit text after that mark would make
// a file of neither kind. A UTF-16 file whose text does not come back byte
// for byte through the code page (a character the code page lacks, a broken
// surrogate pair, an odd last byte) reads with the system's default
// character ('?') for each character lost and is never written, so that no
// write damages text it cannot carry; nor is a text that would not come back
// as written. The conversions are the system's (IniWide.h). Not
// thread-safe: one owner at a time.
#ifndef ZOUNDATA_PLATFORM_INI_INITEXT_H_
#define ZOUNDATA_PLATFORM_INI_INITEXT_H_

#include <stddef.h>

#include <string>

class CIniText {
 public:
  CIniText() : m_nKind(kAnsi), m_pText(""), m_nText(0), m_bWritable(true), m_bMarkOnly(false) {}

  // Takes the n bytes of a file at p; 8-bit text is kept in place (the bytes
  // must outlive this object's use), UTF-16 text converted. Throws
  // std::bad_alloc.
  void fnLoad(const char* p, size_t n);
  // The text the model parses.
  const char* fnGetData() const { return m_pText; }
  size_t fnGetSize() const { return m_nText; }
  // FALSE when no write may go into this file.
  bool fnIsWritable() const { return m_bWritable; }
  // Turns the model's text in *pstrText into the file's bytes: nothing to do
  // for 8-bit text. FALSE (and *pstrText unchanged) when the text cannot be
  // written into this file. Throws std::bad_alloc.
  bool fnEncode(std::string* pstrText) const;
  // TRUE for a writable file of 8-bit text, whose bytes are the model's
  // text as it is (fnEncode has nothing to do).
  bool fnIsPlain() const { return m_nKind == kAnsi && m_bWritable; }

 private:
  enum { kAnsi, kUtf16Le, kUtf16Be };

  int m_nKind;               // what the file's first bytes say it is
  const char* m_pText;       // the text: the file's bytes, or m_strDecoded
  size_t m_nText;            // its length
  std::string m_strDecoded;  // UTF-16 text in the active code page
  bool m_bWritable;          // writes may go into the file
  bool m_bMarkOnly;          // a UTF-16 file holding only its mark
};

#endif  // ZOUNDATA_PLATFORM_INI_INITEXT_H_
