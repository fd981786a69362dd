// Preloaded into the program (LD_PRELOAD): its request for XKB's detectable auto-repeat changes
// nothing, as on a server without it, so that a held key repeats as a release and a press each
// time.
#include <xcb/xcb.h>
#define explicit explicitComponents
#include <xcb/xkb.h>
#undef explicit

#include <dlfcn.h>

extern "C" xcb_xkb_per_client_flags_cookie_t
xcb_xkb_per_client_flags_unchecked(xcb_connection_t* connection, xcb_xkb_device_spec_t device,
                                   uint32_t change, uint32_t value, uint32_t controlsToChange,
                                   uint32_t autoControls, uint32_t autoControlsValues) {
    using Request = xcb_xkb_per_client_flags_cookie_t (*)(
        xcb_connection_t*, xcb_xkb_device_spec_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
    static const auto realRequest =
        reinterpret_cast<Request>(::dlsym(RTLD_NEXT, "xcb_xkb_per_client_flags_unchecked"));
    // Sent with nothing to change, so that the reply the caller discards is still one it asked for.
    (void)change;
    (void)value;
    return realRequest(connection, device, 0, 0, controlsToChange, autoControls,
                       autoControlsValues);
}
