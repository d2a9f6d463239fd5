// sys/wait.h for the Windows build of the tests: std::system returns the command's exit code
// itself there, so it always "exited" with that status.
#pragma once

#define WIFEXITED(status) ((status) != -1)
#define WEXITSTATUS(status) (status)
#define WIFSIGNALED(status) 0
#define WTERMSIG(status) 0
