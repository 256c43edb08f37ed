// tests/support/Backend.h — the store's two back ends, as the suites name
// them and run their cases over both.
#ifndef ZOUNDATA_TESTS_SUPPORT_BACKEND_H_
#define ZOUNDATA_TESTS_SUPPORT_BACKEND_H_

#include <string>

#include <gtest/gtest.h>

namespace zotest {

enum class Backend { Ini, Container };

inline const char* BackendName(Backend backend) { return backend == Backend::Ini ? "Ini" : "Container"; }

// The name of a case of a suite instantiated over the back ends.
inline std::string BackendParamName(const testing::TestParamInfo<Backend>& info) { return BackendName(info.param); }

// Both back ends, for INSTANTIATE_TEST_SUITE_P.
inline auto AllBackends() { return testing::Values(Backend::Ini, Backend::Container); }

}  // namespace zotest

#endif  // ZOUNDATA_TESTS_SUPPORT_BACKEND_H_
