// Time from process start to the first painted frame of hovanta as it ships (one self-contained data/app.so; in a
// tree of shared libraries the one bench/CMakeLists.txt links), against the least a right first screen needs: a
// window that reads the token from the same keychain and draws a regular and a bold line of Japanese text in the
// program's face. A bare window with one line of text is timed too, for information. hovanta reads its token
// from the Secret Service at start: run it on a private bus with a throw-away keyring and profile,
//   sh tools/with_keyring.sh build/<preset>/bench/startup_bench
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr int kWarmUpRuns = 2;
constexpr int kMeasuredRuns = 15;
constexpr int kSilenceLimitMs = 20000;

double monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

std::vector<std::string> childEnvironment()
{
    std::vector<std::string> env;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        if (text.rfind("LD_PRELOAD=", 0) != 0 && text.rfind("QT_QPA_PLATFORM=", 0) != 0) {
            env.push_back(text);
        }
    }
    env.push_back(std::string("LD_PRELOAD=") + HV_FIRST_FRAME_PROBE);
    env.push_back("QT_QPA_PLATFORM=offscreen");
    if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
        // Qt warns on every start without one, as for root in CI.
        static std::string runtimeDir = [] {
            char pattern[] = "/tmp/startup_bench.XXXXXX";
            return std::string(mkdtemp(pattern) ? pattern : "/tmp");
        }();
        env.push_back("XDG_RUNTIME_DIR=" + runtimeDir);
    }
    return env;
}

// Milliseconds from just before the spawn to the child's first frame; nothing when it fails or stays silent.
std::optional<double> runOnce(const char *program)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);

    std::vector<std::string> env = childEnvironment();
    std::vector<char *> envp;
    for (std::string &entry : env) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::string programText(program);
    char *argv[] = {programText.data(), nullptr};

    const double start = monotonicSeconds();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return std::nullopt;
    }

    std::string output;
    pollfd fd{pipeFds[0], POLLIN, 0};
    while (output.find('\n') == std::string::npos) {
        if (poll(&fd, 1, kSilenceLimitMs) <= 0) {
            break;
        }
        char buffer[256];
        const ssize_t n = read(pipeFds[0], buffer, sizeof(buffer));
        if (n <= 0) {
            break;
        }
        output.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeFds[0]);

    int status = 0;
    const double deadline = monotonicSeconds() + kSilenceLimitMs / 1000.0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (monotonicSeconds() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return std::nullopt;
        }
        usleep(1000);
    }
    const std::string prefix = "first-frame: ";
    const auto at = output.find(prefix);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || at == std::string::npos) {
        return std::nullopt;
    }
    const double frame = std::strtod(output.c_str() + at + prefix.size(), nullptr);
    return (frame - start) * 1000.0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

} // namespace

int main()
{
    // The three programs take turns, so that a load that comes and goes touches each alike.
    const char *programs[] = {HV_HOVANTA, HV_KEYCHAIN_WINDOW, HV_BARE_WINDOW};
    constexpr int kPrograms = 3;
    std::vector<double> samples[kPrograms];
    for (int run = 0; run < kWarmUpRuns + kMeasuredRuns; ++run) {
        for (int which = 0; which < kPrograms; ++which) {
            const std::optional<double> ms = runOnce(programs[which]);
            if (!ms) {
                std::fprintf(stderr, "startup_bench: %s failed or stayed silent\n", programs[which]);
                return 1;
            }
            if (run >= kWarmUpRuns) {
                samples[which].push_back(*ms);
            }
        }
    }
    const double project = median(samples[0]);
    const double baseline = median(samples[1]);
    const double bare = median(samples[2]);
    const auto [projectLow, projectHigh] = std::minmax_element(samples[0].begin(), samples[0].end());
    const auto [baselineLow, baselineHigh] = std::minmax_element(samples[1].begin(), samples[1].end());
    std::printf("spread: project %.1f-%.1fms, baseline %.1f-%.1fms over %d runs\n", *projectLow, *projectHigh,
                *baselineLow, *baselineHigh, kMeasuredRuns);
    std::printf("bare-window: %.1fms, project against it %.2f\n", bare, project / bare);
    std::printf("bench: startup-first-frame project=%.1fms baseline=%.1fms ratio=%.2f\n", project, baseline,
                project / baseline);
    return 0;
}
