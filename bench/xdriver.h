// What the end-to-end benchmark programs share: a connection of their own to
// the X server that sends input as a user would (XTest) and watches windows
// for the frames the server holds (Damage events, each answered with an
// MIT-SHM copy of a region of the window, hashed), the peer programs they start
// and their CPU time. Frames are told apart by their pixels only, so every
// program, ours or a peer, is measured the same way: from the moment the
// input event is sent to the moment a copy of the server's pixels shows the
// result.
// Include it after Qt's headers: Xlib's macros (None, Bool, Status...) clash
// with Qt's names.
#ifndef VELMORAND_BENCH_XDRIVER_H
#define VELMORAND_BENCH_XDRIVER_H

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

extern char **environ;

namespace xbench {

// Monotonic time in ms.
inline double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

inline void sleepMs(double ms)
{
    if (ms <= 0)
        return;
    timespec t{};
    t.tv_sec = time_t(ms / 1000);
    t.tv_nsec = long((ms - double(t.tv_sec) * 1000) * 1e6);
    nanosleep(&t, nullptr);
}

struct Rect
{
    int x = 0, y = 0, w = 0, h = 0;
};

// CPU time (ms) a process has run, all its threads but the one left out;
// from the scheduler's nanosecond account (/proc/<pid>/task/<tid>/schedstat).
inline double cpuMs(pid_t pid, pid_t leaveOut = 0)
{
    const std::string folder = "/proc/" + std::to_string(pid) + "/task";
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return 0;
    double total = 0;
    while (dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.' || atoi(entry->d_name) == leaveOut)
            continue;
        FILE *file = std::fopen((folder + "/" + entry->d_name + "/schedstat").c_str(), "r");
        if (!file)
            continue;
        unsigned long long ns = 0;
        if (std::fscanf(file, "%llu", &ns) == 1)
            total += double(ns) / 1e6;
        std::fclose(file);
    }
    closedir(dir);
    return total;
}

inline std::string readSmallFile(const std::string &path)
{
    std::string text;
    FILE *file = std::fopen(path.c_str(), "r");
    if (!file)
        return text;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, n);
    std::fclose(file);
    return text;
}

// The process ids whose command name is comm and whose command line holds
// word (an empty word: any).
inline std::vector<pid_t> processesNamed(const char *comm, const std::string &word)
{
    std::vector<pid_t> found;
    DIR *dir = opendir("/proc");
    if (!dir)
        return found;
    while (dirent *entry = readdir(dir)) {
        const pid_t pid = atoi(entry->d_name);
        if (pid <= 0)
            continue;
        const std::string base = std::string("/proc/") + entry->d_name;
        std::string name = readSmallFile(base + "/comm");
        if (!name.empty() && name.back() == '\n')
            name.pop_back();
        if (name != comm)
            continue;
        std::string line = readSmallFile(base + "/cmdline");
        std::replace(line.begin(), line.end(), '\0', ' ');
        if (word.empty() || (line + " ").find(word + " ") != std::string::npos)
            found.push_back(pid);
    }
    closedir(dir);
    return found;
}

// The X server of DISPLAY when it is an Xvfb of this machine; 0 when unknown.
inline pid_t xServerPid()
{
    const char *display = std::getenv("DISPLAY");
    if (!display)
        return 0;
    std::string name = display;
    name = name.substr(0, name.find('.'));
    const std::vector<pid_t> servers = processesNamed("Xvfb", name);
    return servers.size() == 1 ? servers.front() : 0;
}

// A program started with its standard output on a pipe, read line by line;
// stopped (SIGTERM, then SIGKILL) when this goes.
class Spawned
{
public:
    Spawned() = default;
    Spawned(const Spawned &) = delete;
    Spawned &operator=(const Spawned &) = delete;
    ~Spawned() { stop(); }

    // Starts argv (found on PATH) in folder (empty: here) with the extra
    // environment entries ("NAME=value").
    bool start(const std::vector<std::string> &argv, const std::string &folder = std::string(),
               const std::vector<std::string> &extraEnv = {})
    {
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return false;
        std::vector<std::string> env;
        for (char **e = environ; *e; ++e) {
            bool replaced = false;
            for (const std::string &extra : extraEnv)
                replaced |= std::strncmp(*e, extra.c_str(), extra.find('=') + 1) == 0;
            if (!replaced)
                env.emplace_back(*e);
        }
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char *> args, envp;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        for (const std::string &e : env)
            envp.push_back(const_cast<char *>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
        // The children run where they are told (glibc 2.29 and later).
        if (!folder.empty())
            posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        if (failed != 0) {
            close(pipeFds[0]);
            pid = 0;
            return false;
        }
        out = pipeFds[0];
        fcntl(out, F_SETFL, O_NONBLOCK);
        return true;
    }

    // The next line of its output within timeoutMs (without the line feed);
    // false at the end of the output or on the timeout.
    bool readLine(std::string &line, double timeoutMs)
    {
        const double end = nowMs() + timeoutMs;
        for (;;) {
            const size_t eol = buffered.find('\n');
            if (eol != std::string::npos) {
                line = buffered.substr(0, eol);
                buffered.erase(0, eol + 1);
                return true;
            }
            const double left = end - nowMs();
            if (out < 0)
                return false;
            pollfd p{out, POLLIN, 0};
            if (::poll(&p, 1, left > 0 ? int(left) + 1 : 0) <= 0) {
                if (left <= 0)
                    return false;
                continue;
            }
            char chunk[4096];
            const ssize_t n = read(out, chunk, sizeof chunk);
            if (n > 0)
                buffered.append(chunk, size_t(n));
            else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                close(out);
                out = -1;
            }
        }
    }

    // Reads lines until one starts with prefix; its rest, or false.
    bool expect(const std::string &prefix, std::string &rest, double timeoutMs)
    {
        const double end = nowMs() + timeoutMs;
        std::string line;
        while (readLine(line, end - nowMs())) {
            if (line.compare(0, prefix.size(), prefix) == 0) {
                rest = line.substr(prefix.size());
                return true;
            }
        }
        return false;
    }

    void stop()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            for (int i = 0; i < 100; ++i) {
                if (waitpid(pid, nullptr, WNOHANG) == pid) {
                    pid = 0;
                    break;
                }
                sleepMs(20);
            }
            if (pid > 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
            pid = 0;
        }
        if (out >= 0)
            close(out);
        out = -1;
    }

    pid_t pid = 0;

private:
    int out = -1;
    std::string buffered;
};

// The children of a process (all threads' lists).
inline std::vector<pid_t> childProcesses(pid_t pid)
{
    std::vector<pid_t> children;
    const std::string folder = "/proc/" + std::to_string(pid) + "/task";
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return children;
    while (dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string list = readSmallFile(folder + "/" + entry->d_name + "/children");
        size_t at = 0;
        while (at < list.size()) {
            const pid_t child = pid_t(atoi(list.c_str() + at));
            if (child > 0)
                children.push_back(child);
            at = list.find(' ', at);
            if (at == std::string::npos)
                break;
            ++at;
        }
    }
    closedir(dir);
    return children;
}

namespace detail {
inline int &xErrors()
{
    static int count = 0;
    return count;
}
inline int countError(Display *, XErrorEvent *)
{
    ++xErrors();
    return 0;
}
} // namespace detail

// One frame as the watcher saw it change: the time its copy was asked for and
// the hash of the region's pixels.
struct Frame
{
    double time;
    uint64_t hash;
};

// The driver's own connection to the X server. Use it from one thread only.
class XDriver
{
public:
    XDriver()
    {
        display = XOpenDisplay(nullptr);
        if (!display) {
            problem = "cannot open the X display";
            return;
        }
        XSetErrorHandler(detail::countError);
        int event = 0, error = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(display, &event, &error, &major, &minor))
            problem = "the X server has no XTest extension";
        else if (!XDamageQueryExtension(display, &damageEvent, &error))
            problem = "the X server has no Damage extension";
        else if (!XShmQueryExtension(display))
            problem = "the X server has no MIT-SHM extension";
        if (problem.empty()) {
            XDamageQueryVersion(display, &major, &minor);
            XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
        }
    }
    ~XDriver()
    {
        unwatch();
        if (display)
            XCloseDisplay(display);
    }
    XDriver(const XDriver &) = delete;
    XDriver &operator=(const XDriver &) = delete;

    bool ok() const { return problem.empty(); }
    std::string problem;
    Display *display = nullptr;

    // Input. Each returns the time the (last) press was sent.

    void moveTo(int x, int y)
    {
        XTestFakeMotionEvent(display, -1, x, y, 0);
        XFlush(display);
    }
    double click(int x, int y, unsigned button = 1)
    {
        moveTo(x, y);
        sleepMs(20);
        XTestFakeButtonEvent(display, button, True, 0);
        const double sent = nowMs();
        XFlush(display);
        sleepMs(30);
        XTestFakeButtonEvent(display, button, False, 0);
        XFlush(display);
        parkPointer();
        return sent;
    }
    // A press, a release and the second press that makes the double click,
    // 100 ms apart as from a hand; the time of the second press. The last
    // release follows 40 ms later, in the measured interval, as from a user.
    double doubleClick(int x, int y)
    {
        moveTo(x, y);
        sleepMs(20);
        XTestFakeButtonEvent(display, 1, True, 0);
        XFlush(display);
        sleepMs(50);
        XTestFakeButtonEvent(display, 1, False, 0);
        XFlush(display);
        sleepMs(50);
        XTestFakeButtonEvent(display, 1, True, 0);
        const double sent = nowMs();
        XFlush(display);
        sleepMs(40);
        XTestFakeButtonEvent(display, 1, False, 0);
        XFlush(display);
        parkPointer();
        return sent;
    }
    // Moves the pointer to the screen's bottom right corner, out of every
    // watched area: the X server's copies show the pointer.
    void parkPointer()
    {
        moveTo(DisplayWidth(display, DefaultScreen(display)) - 1,
               DisplayHeight(display, DefaultScreen(display)) - 1);
    }
    KeyCode keyCode(KeySym symbol) { return XKeysymToKeycode(display, symbol); }
    // Presses a key (with Shift when asked); release() lets it go.
    double key(KeySym symbol, bool shift = false)
    {
        const KeyCode code = keyCode(symbol);
        const KeyCode shiftCode = keyCode(XK_Shift_L);
        if (shift)
            XTestFakeKeyEvent(display, shiftCode, True, 0);
        XTestFakeKeyEvent(display, code, True, 0);
        const double sent = nowMs();
        XFlush(display);
        return sent;
    }
    void release(KeySym symbol, bool shift = false)
    {
        XTestFakeKeyEvent(display, keyCode(symbol), False, 0);
        if (shift)
            XTestFakeKeyEvent(display, keyCode(XK_Shift_L), False, 0);
        XFlush(display);
    }
    // Presses a key with a modifier held (XK_Control_L and XK_s: Ctrl+S);
    // releaseWith() lets both go.
    double keyWith(KeySym modifier, KeySym symbol)
    {
        XTestFakeKeyEvent(display, keyCode(modifier), True, 0);
        XTestFakeKeyEvent(display, keyCode(symbol), True, 0);
        const double sent = nowMs();
        XFlush(display);
        return sent;
    }
    void releaseWith(KeySym modifier, KeySym symbol)
    {
        XTestFakeKeyEvent(display, keyCode(symbol), False, 0);
        XTestFakeKeyEvent(display, keyCode(modifier), False, 0);
        XFlush(display);
    }
    void tap(KeySym symbol, bool shift = false)
    {
        key(symbol, shift);
        release(symbol, shift);
        sleepMs(15);
    }
    // Types plain text (ASCII) key by key.
    void type(const std::string &text)
    {
        for (char c : text) {
            KeySym symbol = NoSymbol;
            bool shift = false;
            switch (c) {
            case '\n':
                symbol = XK_Return;
                break;
            case ' ':
                symbol = XK_space;
                break;
            case '/':
                symbol = XK_slash;
                break;
            case '.':
                symbol = XK_period;
                break;
            case '-':
                symbol = XK_minus;
                break;
            case '_':
                symbol = XK_underscore;
                shift = true;
                break;
            case ':':
                symbol = XK_colon;
                shift = true;
                break;
            case '|':
                symbol = XK_bar;
                shift = true;
                break;
            default:
                symbol = XStringToKeysym(std::string(1, c).c_str());
                shift = c >= 'A' && c <= 'Z';
                break;
            }
            tap(symbol, shift);
        }
    }

    // Windows.

    // The window's position on the screen (no window manager: as placed).
    bool rootPosition(Window window, int &x, int &y)
    {
        Window child = 0;
        return XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y,
                                     &child);
    }
    bool mapped(Window window)
    {
        XWindowAttributes a{};
        return XGetWindowAttributes(display, window, &a) && a.map_state == IsViewable;
    }
    // A top-level window whose class instance (WM_CLASS) is name; 0 for none.
    Window findByClass(const char *name)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
            return 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            XClassHint hint{};
            if (XGetClassHint(display, children[i], &hint)) {
                if (hint.res_name && std::strcmp(hint.res_name, name) == 0)
                    found = children[i];
                XFree(hint.res_name);
                XFree(hint.res_class);
            }
        }
        if (children)
            XFree(children);
        return found;
    }
    // Waits until the condition holds, handling X events meanwhile.
    bool waitFor(const std::function<bool()> &condition, double timeoutMs)
    {
        const double end = nowMs() + timeoutMs;
        while (!condition()) {
            if (nowMs() > end)
                return false;
            pump(10);
        }
        return true;
    }
    void raise(Window window)
    {
        XRaiseWindow(display, window);
        XSync(display, False);
    }
    void focus(Window window)
    {
        XRaiseWindow(display, window);
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XSync(display, False);
    }

    // Watching: the frames of a region of a window (and of its subwindows,
    // whose pixels the copy holds).

    // Starts watching; window coordinates. The region is clipped to the
    // window when it is copied.
    bool watch(Window window, Rect region)
    {
        unwatch();
        watched = window;
        area = region;
        addDamage(window);
        frames.clear();
        dirty = true; // a first copy of whatever is there
        lastGrab = 0;
        return true;
    }
    void unwatch()
    {
        for (Damage d : damages)
            XDamageDestroy(display, d);
        damages.clear();
        freeImage();
        watched = 0;
        if (display)
            XSync(display, False);
    }
    // Handles X events for up to waitMs, copying the region after damage (no
    // more often than every minGrabMs) and noting each changed frame.
    void pump(double waitMs)
    {
        const double end = nowMs() + waitMs;
        for (;;) {
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == damageEvent + XDamageNotify) {
                    dirty = true;
                } else if (event.type == MapNotify && watched
                           && event.xmap.window == watched) {
                    dirty = true;
                } else if (event.type == CreateNotify) {
                    created.push_back(event.xcreatewindow.window);
                }
            }
            if (dirty && watched) {
                const double wait = lastGrab + minGrabMs - nowMs();
                if (wait <= 0) {
                    grab();
                    continue;
                }
                if (nowMs() + wait > end)
                    return;
                sleepMs(wait);
                continue;
            }
            const double left = end - nowMs();
            if (left <= 0)
                return;
            pollfd p{ConnectionNumber(display), POLLIN, 0};
            ::poll(&p, 1, int(left) + 1);
        }
    }
    // Handles events until the frames have not changed for quietMs (and, when
    // busy is given, until it says the programs are idle), at most timeoutMs.
    bool settle(double quietMs, double timeoutMs, const std::function<bool()> &busy = {})
    {
        const double end = nowMs() + timeoutMs;
        double since = nowMs();
        size_t seen = frames.size();
        while (nowMs() < end) {
            pump(std::min(quietMs / 4, 25.0));
            if (frames.size() != seen) {
                seen = frames.size();
                since = nowMs();
            }
            if (nowMs() - since >= quietMs) {
                if (!busy || !busy())
                    return true;
                since = nowMs();
            }
        }
        return false;
    }
    // The hash of the region now (a fresh copy).
    uint64_t currentHash()
    {
        dirty = true;
        grab();
        return lastHash;
    }
    // The time the last frame appeared, after start; -1 when none changed.
    double lastFrameTime(double start) const
    {
        return frames.empty() || frames.back().time < start ? -1 : frames.back().time;
    }
    // The time of the first frame after start that differs from before;
    // -1 when none.
    double firstChangeAfter(double start, uint64_t before) const
    {
        for (const Frame &f : frames)
            if (f.time >= start && f.hash != before)
                return f.time;
        return -1;
    }
    // Writes the last copy as a PPM picture (for checking by eye).
    bool saveLast(const std::string &path) const
    {
        if (!image)
            return false;
        FILE *file = std::fopen(path.c_str(), "wb");
        if (!file)
            return false;
        std::fprintf(file, "P6\n%d %d\n255\n", image->width, image->height);
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16),
                                              static_cast<unsigned char>(p >> 8),
                                              static_cast<unsigned char>(p)};
                std::fwrite(rgb, 1, 3, file);
            }
        return std::fclose(file) == 0;
    }
    // Pixels of the last copy that are neither grey, black nor white: a
    // coloured frame has some.
    long colouredPixels() const
    {
        long count = 0;
        if (!image)
            return 0;
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                const int r = int(p >> 16) & 255, g = int(p >> 8) & 255, b = int(p) & 255;
                if (std::abs(r - g) > 24 || std::abs(g - b) > 24 || std::abs(r - b) > 24)
                    ++count;
            }
        return count;
    }

    std::vector<Frame> frames;
    std::vector<Window> created; // windows created since the driver started
    double minGrabMs = 0; // at most one copy per this many ms (floods)
    int grabs = 0;

private:
    void addDamage(Window window)
    {
        damages.push_back(XDamageCreate(display, window, XDamageReportNonEmpty));
        XSelectInput(display, window, StructureNotifyMask);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count; ++i)
                damages.push_back(XDamageCreate(display, children[i], XDamageReportNonEmpty));
            if (children)
                XFree(children);
        }
        XSync(display, False);
    }
    void freeImage()
    {
        if (!image)
            return;
        XShmDetach(display, &shm);
        XSync(display, False);
        XDestroyImage(image);
        shmdt(shm.shmaddr);
        shmctl(shm.shmid, IPC_RMID, nullptr);
        image = nullptr;
    }
    bool makeImage()
    {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(display, watched, &a) || a.map_state != IsViewable)
            return false;
        Rect r = area;
        if (r.w <= 0 || r.h <= 0)
            r = Rect{0, 0, a.width, a.height};
        r.w = std::min(r.w, a.width - r.x);
        r.h = std::min(r.h, a.height - r.y);
        if (r.w <= 0 || r.h <= 0)
            return false;
        image = XShmCreateImage(display, a.visual, unsigned(a.depth), ZPixmap, nullptr, &shm,
                                unsigned(r.w), unsigned(r.h));
        if (!image)
            return false;
        shm.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * size_t(image->height),
                           IPC_CREAT | 0600);
        shm.shmaddr = image->data = static_cast<char *>(shmat(shm.shmid, nullptr, 0));
        shm.readOnly = False;
        XShmAttach(display, &shm);
        XSync(display, False);
        copied = r;
        return true;
    }
    void grab()
    {
        dirty = false;
        for (Damage d : damages)
            XDamageSubtract(display, d, 0, 0);
        const double asked = nowMs();
        lastGrab = asked;
        if (!image && !makeImage())
            return;
        const int errors = detail::xErrors();
        if (!XShmGetImage(display, watched, image, copied.x, copied.y, AllPlanes)
            || detail::xErrors() != errors) {
            freeImage(); // the window changed size or went: copy anew next time
            return;
        }
        ++grabs;
        uint64_t h = 1469598103934665603ull;
        const size_t bytes = size_t(image->bytes_per_line) * size_t(image->height);
        const auto *words = reinterpret_cast<const uint64_t *>(image->data);
        for (size_t i = 0; i < bytes / 8; ++i)
            h = (h ^ words[i]) * 1099511628211ull;
        lastHash = h;
        if (frames.empty() || frames.back().hash != h)
            frames.push_back(Frame{asked, h});
    }

    int damageEvent = 0;
    Window watched = 0;
    Rect area;
    Rect copied;
    std::vector<Damage> damages;
    XImage *image = nullptr;
    XShmSegmentInfo shm{};
    bool dirty = false;
    double lastGrab = 0;
    uint64_t lastHash = 0;
};

// Handles X events while waiting for a line of the program's output that
// starts with prefix; its rest, or false.
inline bool waitLine(XDriver &x, Spawned &program, const std::string &prefix, std::string &rest,
                     double timeoutMs)
{
    const double end = nowMs() + timeoutMs;
    std::string line;
    while (nowMs() < end) {
        x.pump(10);
        while (program.readLine(line, 0)) {
            if (line.compare(0, prefix.size(), prefix) == 0) {
                rest = line.substr(prefix.size());
                return true;
            }
        }
    }
    return false;
}

// One of the Qt peer programs (peer_*.cpp): started, its window (announced
// as "WINDOW <id> <x> <y> <w> <h>") raised and watched until still.
class PeerProgram
{
public:
    bool start(XDriver &x, const std::vector<std::string> &argv)
    {
        std::string rest;
        if (!program.start(argv) || !program.expect("WINDOW ", rest, 20000))
            return false;
        unsigned long id = 0;
        std::sscanf(rest.c_str(), "%lu %d %d %d %d", &id, &area.x, &area.y, &area.w, &area.h);
        window = Window(id);
        x.raise(window);
        x.watch(window, area);
        return x.settle(300, 5000);
    }
    // Clicks in the middle of its text area; the time of the press.
    double click(XDriver &x)
    {
        int wx = 0, wy = 0;
        x.rootPosition(window, wx, wy);
        return x.click(wx + area.x + area.w / 2, wy + area.y + area.h / 2);
    }

    Spawned program;
    Window window = 0;
    Rect area;
};

// Whether a program is on PATH.
inline bool onPath(const std::string &program)
{
    const char *path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t at = 0;
    while (at <= folders.size()) {
        size_t end = folders.find(':', at);
        if (end == std::string::npos)
            end = folders.size();
        if (access((folders.substr(at, end - at) + "/" + program).c_str(), X_OK) == 0)
            return true;
        at = end + 1;
    }
    return false;
}

// vim in xterm, as the peer of the editor: xterm (80 x 24, a monospaced
// fontconfig font of 12 points, as the editor's) runs vim with a private
// HOME, so that vim reads only its own defaults (syntax colouring on).
class VimInXterm
{
public:
    // Starts it in folder with vim's arguments and waits until its screen is
    // still and vim idle; false when it does not come up.
    bool start(XDriver &x, const std::string &folder, const std::string &home,
               const std::vector<std::string> &vimArguments)
    {
        std::vector<std::string> argv = {"xterm", "-name", "velmorandbenchvim", "-fa", "Monospace",
                                         "-fs", "12", "-e", "vim", "-i", "NONE"};
        argv.insert(argv.end(), vimArguments.begin(), vimArguments.end());
        if (!xterm.start(argv, folder, {"HOME=" + home}))
            return false;
        if (!x.waitFor(
                    [&] {
                        window = x.findByClass("velmorandbenchvim");
                        return window && x.mapped(window);
                    },
                    20000))
            return false;
        for (int i = 0; i < 200 && vim == 0; ++i) {
            const std::vector<pid_t> children = childProcesses(xterm.pid);
            if (!children.empty())
                vim = children.front();
            else
                sleepMs(10);
        }
        x.watch(window, Rect());
        return vim != 0 && x.settle(500, 120000, [this] { return busy(); });
    }
    // Whether vim used CPU since the last call.
    bool busy()
    {
        const double now = cpuMs(vim);
        const bool was = now - lastCpu > 2;
        lastCpu = now;
        return was;
    }
    // CPU time of xterm and vim, ms.
    double cpu() const { return cpuMs(xterm.pid) + cpuMs(vim); }
    void stop() { xterm.stop(); }

    Spawned xterm;
    pid_t vim = 0;
    Window window = 0;

private:
    double lastCpu = 0;
};

// Statistics of a list of values.
inline double percentileOf(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size())));
    return values[index];
}

inline pid_t threadId()
{
    return pid_t(syscall(SYS_gettid));
}

} // namespace xbench

#endif
