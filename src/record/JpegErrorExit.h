#pragma once

#include <cstdio>
#include <jpeglib.h>

#include <csetjmp>

namespace varnok {

// libjpeg's errors as a jump back to the caller's setjmp, with the message
// kept, rather than its default of ending the program. Its warnings (about
// a damaged picture, which still shows what could be read) go nowhere.
struct JpegErrorExit {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];

    // Sets up the manager and returns it for the codec's `err`.
    jpeg_error_mgr* install()
    {
        jpeg_std_error(&manager);
        manager.error_exit = [](j_common_ptr info) {
            auto* self = reinterpret_cast<JpegErrorExit*>(info->err);
            info->err->format_message(info, self->message);
            std::longjmp(self->jump, 1);
        };
        manager.emit_message = [](j_common_ptr, int) {};
        return &manager;
    }
};

}  // namespace varnok
