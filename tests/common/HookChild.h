// A program run as a child process through its test hook: commands go to its
// standard input, its reply and event lines are read with a time limit, and
// an overdue child is ended by its pid.
//
//   THookChild child;
//   child.Env["QRV_WINDOWS_DIR"] = ...;       // added to the parent's environment
//   child.Start(program, {args});
//   auto page = child.WaitFor("page");         // fields of the first "page" line
//   child.Send("click btnBack");
//   int code = child.Finish();                 // closes stdin, waits, the exit code
#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

class THookChild {
public:
    using TFields = std::vector<std::string>;

    THookChild() = default;
    ~THookChild() { Kill(); }
    THookChild(const THookChild&) = delete;
    THookChild& operator=(const THookChild&) = delete;

    // Variables added to (or replacing those of) the parent's environment;
    // KVX_TEST_HOOK is set as well unless Hook is false.
    std::map<std::string, std::string> Env;
    bool Hook = true;
    // Every line read so far, in order.
    std::vector<std::string> Lines;
    // The limit of one wait, in milliseconds.
    int TimeLimitMs = 30000;
    // A file that receives the child's standard error; empty: the parent's.
    std::string StderrPath;

    // Gives the child folders of its own below Root (made if missing): the
    // Windows folder "win", the temporary "tmp", the runtime "runtime"
    // (mode 0700), "data" and "config"; it draws offscreen.
    void UseFoldersIn(const std::string& root)
    {
        namespace fs = std::filesystem;
        const auto folder = [&root](const char* name) {
            const fs::path path = fs::path(root) / name;
            fs::create_directories(path);
            return path.string();
        };
        Env["QRV_WINDOWS_DIR"] = folder("win");
        Env["TMPDIR"] = folder("tmp");
        Env["XDG_RUNTIME_DIR"] = folder("runtime");
        fs::permissions(Env["XDG_RUNTIME_DIR"], fs::perms::owner_all);
        Env["XDG_DATA_HOME"] = folder("data");
        Env["XDG_CONFIG_HOME"] = folder("config");
        Env["QT_QPA_PLATFORM"] = "offscreen";
    }

    void Start(const std::string& program, const std::vector<std::string>& args = {},
               const std::string& workingFolder = {})
    {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        std::map<std::string, std::string> env;
        for (char** e = environ; *e; ++e) {
            const char* eq = std::strchr(*e, '=');
            if (eq)
                env[std::string(*e, static_cast<std::size_t>(eq - *e))] = eq + 1;
        }
        if (Hook)
            env["KVX_TEST_HOOK"] = "1";
        else
            env.erase("KVX_TEST_HOOK");
        for (const auto& [k, v] : Env)
            env[k] = v;
        std::vector<std::string> envStrings;
        for (const auto& [k, v] : env)
            envStrings.push_back(k + "=" + v);
        std::vector<char*> envp;
        for (std::string& s : envStrings)
            envp.push_back(s.data());
        envp.push_back(nullptr);
        std::vector<std::string> argStrings{program};
        argStrings.insert(argStrings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& s : argStrings)
            argv.push_back(s.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        if (!StderrPath.empty())
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, StderrPath.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (!workingFolder.empty())
            posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
        const int rc = ::posix_spawn(&FPid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        FIn = in[1];
        FOut = out[0];
        if (rc != 0) {
            FPid = -1;
            throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
        }
        std::signal(SIGPIPE, SIG_IGN);
    }

    bool Running() const { return FPid > 0; }
    pid_t Pid() const { return FPid; }

    void Send(const std::string& line)
    {
        if (FIn < 0)
            return;
        const std::string text = line + "\n";
        const char* p = text.data();
        std::size_t left = text.size();
        while (left > 0) {
            const ssize_t n = ::write(FIn, p, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            p += n;
            left -= static_cast<std::size_t>(n);
        }
    }

    // The next line's fields (unescaped); none at the end of the output or
    // past the time limit.
    std::optional<TFields> ReadLine(int timeLimitMs = -1)
    {
        const auto deadline = Clock::now() +
            std::chrono::milliseconds(timeLimitMs < 0 ? TimeLimitMs : timeLimitMs);
        for (;;) {
            const std::size_t nl = FBuffer.find('\n');
            if (nl != std::string::npos) {
                std::string line = FBuffer.substr(0, nl);
                FBuffer.erase(0, nl + 1);
                Lines.push_back(line);
                return Split(line);
            }
            if (FOut < 0)
                return std::nullopt;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                            .count();
            if (left < 0)
                left = 0;
            pollfd p{FOut, POLLIN, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(left));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return std::nullopt;
            char buffer[4096];
            const ssize_t n = ::read(FOut, buffer, sizeof buffer);
            if (n <= 0) {
                ::close(FOut);
                FOut = -1;
                continue;
            }
            FBuffer.append(buffer, static_cast<std::size_t>(n));
        }
    }

    // The first line of that kind (its first field) for which Match holds;
    // the lines before it are kept in Lines. None past the time limit.
    std::optional<TFields> WaitFor(const std::string& kind,
                                   const std::function<bool(const TFields&)>& match = {},
                                   int timeLimitMs = -1)
    {
        const auto deadline = Clock::now() +
            std::chrono::milliseconds(timeLimitMs < 0 ? TimeLimitMs : timeLimitMs);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                                  .count();
            if (left <= 0)
                return std::nullopt;
            std::optional<TFields> f = ReadLine(static_cast<int>(left));
            if (!f)
                return std::nullopt;
            if (!f->empty() && (*f)[0] == kind && (!match || match(*f)))
                return f;
        }
    }

    // Sends a command and gathers its reply lines of that kind, up to the
    // reply of a "state" command sent after it as a marker (for "state"
    // itself, its one reply).
    std::vector<TFields> Ask(const std::string& command, const std::string& kind)
    {
        Send(command);
        if (kind != "state")
            Send("state");
        std::vector<TFields> replies;
        for (;;) {
            std::optional<TFields> f = ReadLine();
            if (!f)
                return replies;
            if (!f->empty() && (*f)[0] == "state" && kind != "state")
                return replies;
            if (!f->empty() && (*f)[0] == kind) {
                replies.push_back(*f);
                if (kind == "state")
                    return replies;
            }
        }
    }

    // Closes the child's input (which ends it) and waits for its end; the
    // exit code, or -1 (after killing it) past the time limit, or 128 + the
    // signal that ended it.
    int Finish(int timeLimitMs = -1)
    {
        if (FIn >= 0) {
            ::close(FIn);
            FIn = -1;
        }
        return Wait(timeLimitMs);
    }

    int Wait(int timeLimitMs = -1)
    {
        if (FPid <= 0)
            return FStatus;
        const auto deadline = Clock::now() +
            std::chrono::milliseconds(timeLimitMs < 0 ? TimeLimitMs : timeLimitMs);
        for (;;) {
            // Output still coming is kept, so the child never blocks on it.
            while (ReadLine(0)) {
            }
            int status = 0;
            const pid_t r = ::waitpid(FPid, &status, WNOHANG);
            if (r == FPid) {
                FPid = -1;
                FStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return FStatus;
            }
            if (Clock::now() >= deadline) {
                Kill();
                return -1;
            }
            ::usleep(10000);
        }
    }

    void Kill()
    {
        if (FPid > 0) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
            FPid = -1;
        }
        if (FIn >= 0)
            ::close(FIn);
        if (FOut >= 0)
            ::close(FOut);
        FIn = FOut = -1;
    }

    // A line's fields with the hook's escapes undone.
    static TFields Split(const std::string& line)
    {
        TFields fields(1);
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (c == '\t') {
                fields.emplace_back();
            } else if (c == '\\' && i + 1 < line.size()) {
                const char e = line[++i];
                fields.back() += e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e;
            } else {
                fields.back() += c;
            }
        }
        return fields;
    }

    // The output so far, for failure messages.
    std::string Transcript() const
    {
        std::string s;
        for (const std::string& l : Lines)
            s += l + "\n";
        return s;
    }

private:
    using Clock = std::chrono::steady_clock;
    pid_t FPid = -1;
    int FIn = -1;
    int FOut = -1;
    int FStatus = -1;
    std::string FBuffer;
};

// True when field I of a reply or event line is Value.
inline bool FieldIs(const THookChild::TFields& f, std::size_t i, const std::string& value)
{
    return f.size() > i && f[i] == value;
}
