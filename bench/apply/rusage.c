/* Runs a command and writes its user CPU time in microseconds and its peak
 * resident size in KiB to the file FIGURES. It is a small program of its own, freshly executed,
 * because a child's peak counts the pages it shared with its parent at the
 * fork: measured from a large parent, the parent's size would show as the
 * child's. */
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: rusage FIGURES COMMAND [ARG...]\n");
    return 2;
  }
  pid_t pid = fork();
  if (pid < 0) return 2;
  if (pid == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  struct rusage ru;
  if (wait4(pid, &status, 0, &ru) != pid) return 2;
  FILE* out = fopen(argv[1], "w");
  if (out == NULL) return 2;
  fprintf(out, "%ld %ld\n", (long)ru.ru_utime.tv_sec * 1000000L + (long)ru.ru_utime.tv_usec, ru.ru_maxrss);
  if (fclose(out) != 0) return 2;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}
