// tests/support/Backend.h — the store's two back ends, as the suites name
// them and run their cases over both.
#ifndef ZOUNDATA_TESTS_SUPPORT_BACKEND_H_
#define ZOUNDATA_TESTS_SUPPORT_BACKEND_H_

#include <string>

namespace zotest {

enum class Backend { Ini, Container };

inline const char* BackendName(Backend backend) { return backend == Backend::Ini ? "Ini" : "Container"; }

// Names the cases of a suite instantiated over the back ends: pass
// zotest::BackendParamName() to INSTANTIATE_TEST_SUITE_P.
struct BackendParamName {
  template <class INFO>
  std::string operator()(const INFO& info) const {
    return BackendName(info.param);
  }
};

}  // namespace zotest

#endif  // ZOUNDATA_TESTS_SUPPORT_BACKEND_H_
