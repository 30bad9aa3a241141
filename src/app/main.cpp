#include <cstdio>

int main() {
  std::puts("Endless Vanguard: the window is not built yet; running headless.");
  return 0;
}
