// Runs in the QEMU guest, as root:
//   confined_run pid-namespace PROGRAM [ARGUMENT...]
//   confined_run without-ptrace PROGRAM [ARGUMENT...]
//   confined_run rawio-user UID PROGRAM [ARGUMENT...]
//
// Runs PROGRAM (zeltra) where part of the system is out of its sight:
//   pid-namespace   in a PID namespace of its own, with a /proc of its own
//                   mounted (as a container has), so that /proc lists only
//                   the namespace's processes and NSpid shows one level;
//   without-ptrace  as root, all capabilities but CAP_SYS_PTRACE, so that
//                   the open files of a process with more capabilities
//                   cannot be looked at (stat of /proc/PID/fd/N: EACCES);
//   rawio-user      as user UID (and its group) with CAP_SYS_RAWIO alone,
//                   which is enough for ioperm and for nothing else.
//
// Exit code: the program's, or 128 + the signal that ended it; 1, with a
// line on standard error, when the confinement could not be set up.
#include <errno.h>
#include <grp.h>
#include <linux/capability.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <initializer_list>

namespace {

struct Capabilities {
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3];
};

bool getCapabilities(Capabilities& caps) {
  __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(SYS_capget, &header, caps.data) == 0;
}

bool setCapabilities(Capabilities& caps) {
  __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(SYS_capset, &header, caps.data) == 0;
}

void setBit(Capabilities& caps, int capability, bool on) {
  __u32 bit = 1u << (capability % 32);
  __user_cap_data_struct& word = caps.data[capability / 32];
  for (__u32* set : {&word.effective, &word.permitted, &word.inheritable})
    *set = on ? (*set | bit) : (*set & ~bit);
}

int fail(const char* what) {
  fprintf(stderr, "confined_run: %s: %s\n", what, strerror(errno));
  return 1;
}

int run(char** program) {
  execv(program[0], program);
  return fail(program[0]);
}

int exitCodeOf(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int inPidNamespace(char** program) {
  if (unshare(CLONE_NEWPID | CLONE_NEWNS) != 0)
    return fail("unshare");
  // The first child is the namespace's process 1.
  pid_t child = fork();
  if (child < 0)
    return fail("fork");
  if (child == 0) {
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
      _exit(fail("mount /proc"));
    }
    _exit(run(program));
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR)
      return fail("waitpid");
  }
  return exitCodeOf(status);
}

int withoutPtrace(char** program) {
  // Out of the bounding set, a root program's exec cannot gain it back.
  if (prctl(PR_CAPBSET_DROP, CAP_SYS_PTRACE, 0, 0, 0) != 0)
    return fail("PR_CAPBSET_DROP");
  Capabilities caps = {};
  if (!getCapabilities(caps))
    return fail("capget");
  setBit(caps, CAP_SYS_PTRACE, false);
  if (!setCapabilities(caps))
    return fail("capset");
  return run(program);
}

int asRawIoUser(const char* uidText, char** program) {
  uid_t uid = static_cast<uid_t>(strtoul(uidText, nullptr, 10));
  // Keep the permitted set across the change of user; the ambient set
  // carries CAP_SYS_RAWIO across exec, which would drop it for a non-root
  // program otherwise.
  if (prctl(PR_SET_KEEPCAPS, 1, 0, 0, 0) != 0)
    return fail("PR_SET_KEEPCAPS");
  if (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0)
    return fail("setuid");
  Capabilities caps = {};
  setBit(caps, CAP_SYS_RAWIO, true);
  if (!setCapabilities(caps))
    return fail("capset");
  if (prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, CAP_SYS_RAWIO, 0, 0) != 0)
    return fail("PR_CAP_AMBIENT_RAISE");
  return run(program);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && strcmp(argv[1], "pid-namespace") == 0)
    return inPidNamespace(argv + 2);
  if (argc >= 3 && strcmp(argv[1], "without-ptrace") == 0)
    return withoutPtrace(argv + 2);
  if (argc >= 4 && strcmp(argv[1], "rawio-user") == 0)
    return asRawIoUser(argv[2], argv + 3);
  fprintf(stderr,
          "usage: confined_run pid-namespace|without-ptrace PROGRAM [ARGUMENT...]\n"
          "       confined_run rawio-user UID PROGRAM [ARGUMENT...]\n");
  return 2;
}
