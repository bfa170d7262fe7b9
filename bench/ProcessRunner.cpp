/*
 * Builds the argument and environment arrays, starts the child, then blocks until it ends and
 * folds its outcome into one number, which stays -1 when starting or waiting fails.
 */
#include "ProcessRunner.h"

#include <QByteArray>
#include <QFile>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace bench {

ProcessResult runProcess(const QStringList& argv, const QStringList& env, const QString& workDir) {
    std::vector<QByteArray> args;
    for (const QString& a : argv)
        args.push_back(QFile::encodeName(a));
    std::vector<char*> argp;
    // These pointers lead into the buffers of args, which must stay unchanged until the child has
    // started.
    for (QByteArray& a : args)
        argp.push_back(a.data());
    argp.push_back(nullptr);

    std::vector<QByteArray> envs;
    for (char** e = environ; *e; ++e)
        envs.emplace_back(*e);
    for (const QString& e : env)
        envs.push_back(e.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& e : envs)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    ProcessResult result;
    pid_t pid = -1;
    if (!workDir.isEmpty()) {
        // posix_spawn has no portable chdir; a short fork is as cheap here.
        pid = ::fork();
        // The child leaves through _exit so that output buffers and exit handlers copied from the
        // parent do not run twice.
        if (pid == 0) {
            if (::chdir(QFile::encodeName(workDir).constData()) != 0)
                ::_exit(126);
            ::execvpe(argp[0], argp.data(), envp.data());
            ::_exit(127);
        }
    } else if (::posix_spawnp(&pid, argp[0], nullptr, nullptr, argp.data(), envp.data()) != 0) {
        pid = -1;
    }
    if (pid < 0)
        return result;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return result;
    // A child killed by signal 9 gives 128 + 9 = 137, as a shell reports it.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

} // namespace bench
