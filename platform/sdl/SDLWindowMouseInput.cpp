/*
 * Mouse input reaches the listeners from one of two sources, settled at construction. A reader
 * thread with its own X connection takes raw device events, turns them into whole steps of motion
 * and button changes, and calls back into the owning object; if it cannot connect, the window
 * thread's pointer events are passed on instead. Both paths end in ReportMotion and ReportButton,
 * which fire the events on the calling thread. The window thread steers the running reader through
 * atomics: the focus, the stop flag and the request to drop fractions.
 */
#include "platform/sdl/SDLWindowMouseInput.h"

#include "foundation/ConditionVariable.h"
#include "foundation/Mutex.h"
#include "foundation/Thread.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <map>

namespace {

// Raw events reach every client from version 2.1 on; earlier ones only see them under grabs.
constexpr int wantedMajorVersion = 2;
constexpr int wantedMinorVersion = 2;

// Maps an X button number to the explorer's: left 0, right 1, middle 2; -1 for the others
// (the wheel is reported as buttons 4 to 7 and is not an explorer button).
int ExplorerButton(int button) {
    switch (button) {
        case 1:
            return MouseInput::LeftButton;
        case 2:
            return MouseInput::MiddleButton;
        case 3:
            return MouseInput::RightButton;
        default:
            return -1;
    }
}

}  // namespace

// Owns its own connection to the X server, so nothing here shares SDL's. A pipe wakes the
// reader's poll when it must stop: the reader never waits with a time-out.
class SDLWindowMouseInput::RawMotionReader {
public:
    explicit RawMotionReader(SDLWindowMouseInput& mouse) : mouse(mouse) {
        // Without a pipe the reader could not be woken to stop, so no thread is started; IsReading
        // stays false and the window's own events are used.
        if (pipe2(wakePipe, O_CLOEXEC) != 0) {
            return;
        }
        ScopedLock hold(threadLock);
        thread = std::make_unique<Thread>("mouse", [this] { Main(); });
        while (!ready) {
            threadReady.Wait(threadLock);
        }
    }

    ~RawMotionReader() {
        if (thread) {
            // Set before the byte is written, so that the reader finds it true when poll wakes.
            // The pipe is closed only after the join, since the reader polls its other end.
            stop = true;
            const char wake = 1;
            [[maybe_unused]] const ssize_t written = write(wakePipe[1], &wake, 1);
            thread->Join();
        }
        for (int end : wakePipe) {
            if (end >= 0) {
                close(end);
            }
        }
    }

    RawMotionReader(const RawMotionReader&) = delete;
    RawMotionReader& operator=(const RawMotionReader&) = delete;

    bool IsReading() const { return reading; }

    void ForgetFractions() {
        // Only the reader touches the fractions; it clears them itself on the next event.
        focusChanged = true;
    }

private:
    // How a device's x and y valuators report: absolute devices (tablets, the pointers of
    // virtual machines) give positions, from which the reader takes differences.
    struct DeviceAxes {
        // Each array is indexed by axis, 0 for x and 1 for y. Until `seen` is set, `last` holds no
        // position to subtract from.
        std::array<bool, 2> absolute{};
        std::array<double, 2> last{};
        std::array<bool, 2> seen{};
    };

    void Main() {
        {
            ScopedLock hold(threadLock);
            reading = Connect();
            // Set whether or not the connection succeeded, so the constructor's wait ends either
            // way.
            ready = true;
            threadReady.NotifyAll();
        }
        if (reading) {
            ReadUntilStopped();
        }
        // Also closes a connection that opened but then failed one of the later checks in Connect.
        if (display) {
            XCloseDisplay(display);
        }
    }

    bool Connect() {
        display = XOpenDisplay(nullptr);
        if (!display) {
            return false;
        }
        int event = 0;
        int error = 0;
        if (!XQueryExtension(display, "XInputExtension", &inputOpcode, &event, &error)) {
            return false;
        }
        int major = wantedMajorVersion;
        int minor = wantedMinorVersion;
        // The call replaces the wanted version with the one the server will speak: an answer of
        // 2.1 is accepted, 2.0 is not.
        if (XIQueryVersion(display, &major, &minor) != Success || major < 2 ||
            (major == 2 && minor < 1)) {
            return false;
        }
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawMotion);
        XISetMask(bits, XI_RawButtonPress);
        XISetMask(bits, XI_RawButtonRelease);
        // Raw events can be selected on root windows only. Asking for the master devices brings
        // each event once; asking for all devices would bring it for the slave and again for its
        // master.
        XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
        XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
        XFlush(display);
        return true;
    }

    void ReadUntilStopped() {
        pollfd waits[2] = {{ConnectionNumber(display), POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
        while (!stop) {
            // Xlib may already have read events from the socket into its own queue, where poll
            // cannot see them, so the queue is emptied before sleeping. Checking `stop` here too
            // keeps a steady stream of motion from delaying the end.
            while (!stop && XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                Handle(event);
            }
            if (stop) {
                break;
            }
            if (poll(waits, 2, -1) < 0 && errno != EINTR) {
                break;
            }
        }
    }

    void Handle(XEvent& event) {
        XGenericEventCookie& cookie = event.xcookie;
        if (cookie.type != GenericEvent || cookie.extension != inputOpcode ||
            !XGetEventData(display, &cookie)) {
            return;
        }
        const auto* raw = static_cast<const XIRawEvent*>(cookie.data);
        switch (cookie.evtype) {
            case XI_RawMotion:
                HandleMotion(*raw);
                break;
            case XI_RawButtonPress:
            case XI_RawButtonRelease:
                if (mouse.focused) {
                    mouse.ReportButton(raw->detail, cookie.evtype == XI_RawButtonPress);
                }
                break;
        }
        XFreeEventData(display, &cookie);
    }

    void HandleMotion(const XIRawEvent& raw) {
        // Keyed by the physical source device, not the master it drives, because each device has
        // its own kind of axes and last position.
        DeviceAxes& axes = Axes(raw.sourceid);
        const double* value = raw.raw_values;
        std::array<double, 2> motion{};
        const int valuatorCount = raw.valuators.mask_len * 8;
        for (int valuator = 0; valuator < valuatorCount; ++valuator) {
            // The values are packed: there is one for each set bit only. With bits 1 and 3 set,
            // the first value is y and the second belongs to valuator 3, which is skipped, though
            // `value` must still step past it.
            if (!XIMaskIsSet(raw.valuators.mask, valuator)) {
                continue;
            }
            if (valuator < 2) {
                motion[valuator] = AxisMotion(axes, valuator, *value);
            }
            ++value;
        }
        if (focusChanged.exchange(false)) {
            fraction = {};
        }
        // Checked only after AxisMotion has run, so that absolute devices keep their last position
        // up to date without the focus and the pointer does not jump when it returns.
        if (!mouse.focused) {
            return;
        }
        // Device units arrive as doubles; the fractions are carried so slow motion adds up.
        std::array<int, 2> whole{};
        for (int axis = 0; axis < 2; ++axis) {
            fraction[axis] += motion[axis];
            // Two motions of 0.6 give 0 and then 1, with 0.2 carried on. Truncating towards zero
            // treats both directions alike: -0.6 also gives 0, where rounding down would give -1.
            whole[axis] = static_cast<int>(std::trunc(fraction[axis]));
            fraction[axis] -= whole[axis];
        }
        if (whole[0] != 0 || whole[1] != 0) {
            mouse.ReportMotion(whole[0], whole[1]);
        }
    }

    static double AxisMotion(DeviceAxes& axes, int axis, double value) {
        if (!axes.absolute[axis]) {
            return value;
        }
        // The first position only sets the starting point: 500 and then 512 give motions of 0 and
        // 12.
        const double motion = axes.seen[axis] ? value - axes.last[axis] : 0.0;
        axes.last[axis] = value;
        axes.seen[axis] = true;
        return motion;
    }

    DeviceAxes& Axes(int deviceId) {
        auto found = devices.find(deviceId);
        if (found != devices.end()) {
            return found->second;
        }
        // Stored before the query, so the server is asked once per device. If the query returns
        // nothing, the axes stay relative. References into a map stay valid as others are added.
        DeviceAxes& axes = devices[deviceId];
        int count = 0;
        XIDeviceInfo* info = XIQueryDevice(display, deviceId, &count);
        for (int device = 0; device < count; ++device) {
            for (int c = 0; c < info[device].num_classes; ++c) {
                const XIAnyClassInfo* any = info[device].classes[c];
                if (any->type != XIValuatorClass) {
                    continue;
                }
                const auto* valuator = reinterpret_cast<const XIValuatorClassInfo*>(any);
                if (valuator->number >= 0 && valuator->number < 2) {
                    axes.absolute[valuator->number] = valuator->mode == XIModeAbsolute;
                }
            }
        }
        if (info) {
            XIFreeDeviceInfo(info);
        }
        return axes;
    }

    SDLWindowMouseInput& mouse;
    int wakePipe[2] = {-1, -1};
    Mutex threadLock;
    ConditionVariable threadReady;
    bool ready = false;
    std::atomic<bool> reading{false};
    std::atomic<bool> stop{false};
    std::atomic<bool> focusChanged{false};
    std::unique_ptr<Thread> thread;
    // Used by the reader thread only, once it is running.
    Display* display = nullptr;
    int inputOpcode = 0;
    std::map<int, DeviceAxes> devices;
    std::array<double, 2> fraction{};
};

SDLWindowMouseInput::SDLWindowMouseInput() : reader(std::make_unique<RawMotionReader>(*this)) {}

SDLWindowMouseInput::~SDLWindowMouseInput() {
    // Joins the reader while the members it uses through its reference, such as the focus and the
    // button states, still exist.
    reader.reset();
}

void SDLWindowMouseInput::SetFocused(bool hasFocus) {
    focused = hasFocus;
    // Motion left over from before the change, less than one unit per axis, must not add to motion
    // after it.
    reader->ForgetFractions();
}

bool SDLWindowMouseInput::ReadsRawMotion() const {
    return reader->IsReading();
}

void SDLWindowMouseInput::OnWindowMotion(int dx, int dy) {
    // Pointer motion is ignored while raw events are read, or each movement would be reported
    // twice.
    if (focused && !ReadsRawMotion()) {
        ReportMotion(dx, dy);
    }
}

void SDLWindowMouseInput::OnWindowButton(int button, bool pressed) {
    if (focused && !ReadsRawMotion()) {
        ReportButton(button, pressed);
    }
}

void SDLWindowMouseInput::ReportMotion(int dx, int dy) {
    FireMove(MoveEvent{dx, dy});
}

void SDLWindowMouseInput::ReportButton(int button, bool pressed) {
    const int index = ExplorerButton(button);
    // A press of a button already down, or a release of one already up, is dropped, so listeners
    // see presses and releases alternate. The sign test comes first because -1 must not index the
    // array.
    if (index < 0 || buttonDown[index] == pressed) {
        return;
    }
    buttonDown[index] = pressed;
    FireButton(ButtonEvent{index, pressed});
}
