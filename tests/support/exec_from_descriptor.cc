// exec_from_descriptor PROGRAM [ARGV0]: runs PROGRAM as fexecve runs it, from
// an open descriptor, with ARGV0 as its argv[0], or without ARGV0 with no
// arguments at all (argc 0). The kernel then records /dev/fd/N as the path
// that the program was started by.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: exec_from_descriptor PROGRAM [ARGV0]\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::perror(argv[1]);
    return 2;
  }
  char* const args[] = {argc == 3 ? argv[2] : nullptr, nullptr};
  fexecve(fd, args, environ);
  std::perror("fexecve");
  return 2;
}
