#include <cstdio>

int main(int argc, char** argv) {
  (void)argc;
  std::printf("usage: %s [RegServer|UnregServer|RegEXService|UnregEXService|RegSVService|UnregSVService]\n"
              "       %s NOTSERV <service name> [arguments]\n",
              argv[0], argv[0]);
  return 0;
}
