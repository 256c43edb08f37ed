// examples/host-minimal/main.cpp — the smallest host: it includes the
// library's one header and uses two of the platform's types.
#include <zoUnData/zoUnData.h>

int main() {
  CString str("host");
  CTime t(2024, 1, 1, 0, 0, 0);
  return (str.GetLength() == 4 && t.GetTime() != -1 && zoUnDataVersion()[0] != '\0') ? 0 : 1;
}
