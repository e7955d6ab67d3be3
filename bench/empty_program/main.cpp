// One std::string, so that the C++ runtime is linked and bound at start as in starsign.

#include <string>

int main(int, char** argv) {
  const std::string name(argv[0]);
  return name.empty() ? 1 : 0;
}
