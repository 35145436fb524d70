/*
 * A USB (UVC) camera at the system-call boundary, for tests and for trying the
 * monitor without a camera: one device path answers open, stat, ioctl, mmap,
 * poll and close as the kernel's V4L2 driver would, so that the program and
 * FFmpeg's v4l2 input run unchanged over it. Linked into a test program it
 * takes the place of the C library's calls; built as a shared library it is
 * loaded with LD_PRELOAD.
 *
 * It stays out of the way until the environment variable VARNOK_CAMERA_DOUBLE
 * names a settings file, read again at every open, stat and delivered frame:
 *
 *   device=/dev/video0    the path that is the camera
 *   present=0             the node is gone (unplugged)
 *   deny_open=1           open fails with EACCES (no permission)
 *   busy=sfmt|reqbufs     that call fails with EBUSY (another program streams)
 *   unplug_after=N        the Nth delivered frame of a stream is the last: then
 *                         ENODEV, and the node stays gone until the file changes
 *   stall_after=N         after N frames of a stream, nothing for
 *   stall_seconds=S       S seconds (once a stream)
 *   no_rate=1             the camera says nothing of its frame rates (ENOTTY)
 *   pace=N                it keeps N frames a second, whatever it says
 *
 * The buffers live in a memfd that is the file descriptor itself, so mmap and
 * munmap of the real C library serve them.
 */
#define _GNU_SOURCE

#include "fake_v4l2_camera.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

/* An open that finds all of these slots in use fails with EMFILE. */
#define MAX_STREAMS 16
/* Sizes the queue of each stream; a request for more buffers is cut down to this. */
#define MAX_BUFFERS 4
/* The pictures repeat: frame 7 shows picture 2, since 7 % 5 = 2. */
#define DISTINCT_FRAMES 5

/* ---- settings ---------------------------------------------------------- */

struct settings {
    char device[256];
    int present;
    int denyOpen;
    char busy[16];
    long unplugAfter;
    long stallAfter;
    double stallSeconds;
    int noRate;
    int pace;
    char text[4096]; /* the whole file, to notice that it changed */
};

/* Returns 1 only when the file could be read, which is what switches the camera on. On 0 the
   defaults stand and the device is empty. A limit of -1 means that it is not in use. */
static int readSettings(struct settings* s)
{
    memset(s, 0, sizeof *s);
    s->present = 1;
    s->unplugAfter = -1;
    s->stallAfter = -1;
    const char* path = getenv("VARNOK_CAMERA_DOUBLE");
    if (!path || !*path)
        return 0;
    FILE* file = fopen(path, "re");
    if (!file)
        return 0;
    /* One byte is kept for the terminator, so settings past the first 4095 bytes are not seen. */
    size_t length = fread(s->text, 1, sizeof s->text - 1, file);
    fclose(file);
    s->text[length] = '\0';
    strcpy(s->device, "/dev/video0");
    /* strtok_r writes into what it splits. The copy takes that, and text stays as it was read, for
       nodePresent to compare. */
    char copy[sizeof s->text];
    strcpy(copy, s->text);
    char* save = NULL;
    /* Empty lines, lines without '=' and unknown keys are passed over, and a repeated key takes
       its last value. Nothing is trimmed: a space beside the '=' becomes part of the key or the
       value. */
    for (char* line = strtok_r(copy, "\n", &save); line; line = strtok_r(NULL, "\n", &save)) {
        char* value = strchr(line, '=');
        if (!value)
            continue;
        *value++ = '\0';
        if (!strcmp(line, "device"))
            snprintf(s->device, sizeof s->device, "%s", value);
        else if (!strcmp(line, "present"))
            s->present = atoi(value);
        else if (!strcmp(line, "deny_open"))
            s->denyOpen = atoi(value);
        else if (!strcmp(line, "busy"))
            snprintf(s->busy, sizeof s->busy, "%s", value);
        else if (!strcmp(line, "unplug_after"))
            s->unplugAfter = atol(value);
        else if (!strcmp(line, "stall_after"))
            s->stallAfter = atol(value);
        else if (!strcmp(line, "stall_seconds"))
            s->stallSeconds = atof(value);
        else if (!strcmp(line, "no_rate"))
            s->noRate = atoi(value);
        else if (!strcmp(line, "pace"))
            s->pace = atoi(value);
    }
    return 1;
}

/* ---- the C library underneath ------------------------------------------- */

#define REAL(name, type) ((type)(uintptr_t)dlsym(RTLD_NEXT, name))

/* Variadic like the real function, so that the mode is passed in the way the C library expects it. */
typedef int (*open_fn)(const char*, int, ...);
typedef int (*close_fn)(int);
typedef int (*ioctl_fn)(int, unsigned long, ...);
typedef int (*stat_fn)(const char*, struct stat*);
typedef int (*poll_fn)(struct pollfd*, nfds_t, int);

/* ---- the camera --------------------------------------------------------- */

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;

/* The node stays gone after an unplug while the settings read as they did then. */
static char unpluggedWith[4096];
/* Kept for the whole process, not per stream, so a reopened camera is still gone. Read and changed
   by nodePresent with the lock held. */
static int unplugged;

/* A picture format and size with its full frame rate; half that rate is offered too. */
struct mode {
    uint32_t fourcc;
    int width, height, fps;
};

/* The order counts: openCamera starts with modes[1], and enumFrameSizes numbers the sizes of a
   format as they stand here. */
static const struct mode modes[] = {
    {V4L2_PIX_FMT_YUYV, 320, 240, 30},   {V4L2_PIX_FMT_YUYV, 640, 480, 30},   {V4L2_PIX_FMT_YUYV, 1280, 720, 10},
    {V4L2_PIX_FMT_MJPEG, 320, 240, 30},  {V4L2_PIX_FMT_MJPEG, 640, 480, 30},  {V4L2_PIX_FMT_MJPEG, 1280, 720, 30},
    {V4L2_PIX_FMT_MJPEG, 1920, 1080, 30},
};
#define MODE_COUNT ((int)(sizeof modes / sizeof modes[0]))

/* Indexed by VIDIOC_ENUM_FMT, whose bound of 2 must follow when an entry is added. */
static const uint32_t formats[] = {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_MJPEG};

/* What a query reports, beside the value that is set now. */
struct control {
    struct v4l2_queryctrl query;
    int32_t value;
};

/* Shared by all streams and never reset: a value set through one descriptor is still there after
   it is closed and the camera opened again. Each value starts at its default. */
static struct control controls[] = {
    {{V4L2_CID_BRIGHTNESS, V4L2_CTRL_TYPE_INTEGER, "Brightness", -64, 64, 1, 0, 0, {0}}, 0},
    {{V4L2_CID_CONTRAST, V4L2_CTRL_TYPE_INTEGER, "Contrast", 0, 95, 1, 32, 0, {0}}, 32},
    {{V4L2_CID_AUTO_WHITE_BALANCE, V4L2_CTRL_TYPE_BOOLEAN, "White Balance, Automatic", 0, 1, 1, 1, 0, {0}}, 1},
    {{V4L2_CID_POWER_LINE_FREQUENCY, V4L2_CTRL_TYPE_MENU, "Power Line Frequency", 0, 2, 1, 1, 0, {0}}, 1},
    {{V4L2_CID_EXPOSURE_AUTO, V4L2_CTRL_TYPE_MENU, "Auto Exposure", 0, 3, 1, 3, 0, {0}}, 3},
    {{V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_CTRL_TYPE_INTEGER, "Exposure Time, Absolute", 1, 5000, 1, 156, 0, {0}}, 156},
};
#define CONTROL_COUNT ((int)(sizeof controls / sizeof controls[0]))

/* NULL stands both for an index out of range and for a gap inside a menu; queryMenu and setControl
   refuse either. */
static const char* menuItem(uint32_t id, uint32_t index)
{
    static const char* const powerLine[] = {"Disabled", "50 Hz", "60 Hz"};
    /* Only 1 and 3 can be chosen; 0 and 2 lie within the control's range but have no item. */
    static const char* const exposure[] = {NULL, "Manual Mode", NULL, "Aperture Priority Mode"};
    if (id == V4L2_CID_POWER_LINE_FREQUENCY && index < 3)
        return powerLine[index];
    if (id == V4L2_CID_EXPOSURE_AUTO && index < 4)
        return exposure[index];
    return NULL;
}

static struct control* findControl(uint32_t id)
{
    for (int i = 0; i < CONTROL_COUNT; ++i)
        if (controls[i].query.id == id)
            return &controls[i];
    return NULL;
}

/* The exposure time follows the automatic exposure unless that is manual. */
static uint32_t controlFlags(const struct control* c)
{
    /* 1 is "Manual Mode". The automatic exposure starts at 3, so the exposure time is inactive
       until a program sets the mode to 1. */
    if (c->query.id == V4L2_CID_EXPOSURE_ABSOLUTE && findControl(V4L2_CID_EXPOSURE_AUTO)->value != 1)
        return V4L2_CTRL_FLAG_INACTIVE;
    return 0;
}

/* ---- streams: one per open file descriptor ------------------------------- */

struct stream {
    int active;
    /* The memfd that openCamera made; findStream recognises the camera by this number. */
    int fd;
    int nonblocking;
    /* A copy taken at open and renewed after each delivered frame. A change to the file therefore
       reaches a running stream only with its next frame. */
    struct settings settings;
    struct mode mode;
    int fps;
    /* Above 0 it also locks the format, see setFormat. */
    int bufferCount;
    size_t bufferSize;
    /* Buffer indexes in the order they were queued; the next to be filled is at 0. */
    int queue[MAX_BUFFERS];
    int queued;
    int streaming;
    double startSeconds;
    /* On the clock of now(); 0 while no stall has been set. */
    double stallUntil;
    /* Frames since STREAMON. The due time, the picture and the sequence number all follow from it. */
    uint64_t delivered;
    /* Set by an unplug and not cleared by STREAMON: the descriptor stays dead until it is closed,
       even if the node comes back. */
    int ended;
    /* Made on first use for the current mode. The stream owns the bytes, and dropFrames frees
       them. */
    struct fake_frame frames[DISTINCT_FRAMES];
};

/* Guarded by the lock, as are the controls and the unplug state. */
static struct stream streams[MAX_STREAMS];

/* Call with the lock held. NULL means that the descriptor is not a camera and belongs to the real
   C library. */
static struct stream* findStream(int fd)
{
    for (int i = 0; i < MAX_STREAMS; ++i)
        if (streams[i].active && streams[i].fd == fd)
            return &streams[i];
    return NULL;
}

/* Monotonic, so that setting the system's clock moves no frame, and so that the stamps match the
   flag describeBuffer sets. */
static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* Fills s as a side effect, for the caller to go on with. The path is compared as text: another
   name for the same node, such as a symbolic link, is not the camera. */
static int isCamera(const char* path, struct settings* s)
{
    return path && readSettings(s) && !strcmp(path, s->device);
}

/* Call with the lock held, since it may clear the unplug. Any difference in the file's text, even
   an added empty line, plugs the camera in again; after that, present alone decides. */
static int nodePresent(const struct settings* s)
{
    if (unplugged && !strcmp(unpluggedWith, s->text))
        return 0;
    unplugged = 0;
    return s->present;
}

/* Lets a caller set errno and return -1 in one statement. */
static int fail(int error)
{
    errno = error;
    return -1;
}

/* Compares the number of pixels, not the shape. YUYV 800 x 600 is 480000 pixels, which is 172800
   from 640 x 480 but 441600 from 1280 x 720, so 640 x 480 wins. On a tie the earlier mode stays.
   NULL only for a format that has no modes. */
static const struct mode* nearestMode(uint32_t fourcc, int width, int height)
{
    const struct mode* best = NULL;
    long bestDistance = 0;
    for (int i = 0; i < MODE_COUNT; ++i) {
        if (modes[i].fourcc != fourcc)
            continue;
        long distance = labs((long)modes[i].width * modes[i].height - (long)width * height);
        if (!best || distance < bestDistance) {
            best = &modes[i];
            bestDistance = distance;
        }
    }
    return best;
}

/* Exact match only, unlike nearestMode: a size the camera does not list has no frame rates either. */
static const struct mode* findMode(uint32_t fourcc, int width, int height)
{
    for (int i = 0; i < MODE_COUNT; ++i)
        if (modes[i].fourcc == fourcc && modes[i].width == width && modes[i].height == height)
            return &modes[i];
    return NULL;
}

static void fillFormat(struct v4l2_pix_format* pix, const struct mode* m)
{
    memset(pix, 0, sizeof *pix);
    pix->width = (uint32_t)m->width;
    pix->height = (uint32_t)m->height;
    pix->pixelformat = m->fourcc;
    pix->field = V4L2_FIELD_NONE;
    /* Two bytes a pixel for YUYV; a compressed picture has no fixed line length, hence 0. */
    pix->bytesperline = m->fourcc == V4L2_PIX_FMT_YUYV ? (uint32_t)m->width * 2 : 0;
    /* The same bound for both formats, 614400 bytes at 640 x 480. requestBuffers sizes its buffers
       from the same product. */
    pix->sizeimage = (uint32_t)m->width * (uint32_t)m->height * 2;
    pix->colorspace = V4L2_COLORSPACE_SRGB;
}

/* Setting NULL makes dequeue create the picture anew, and makes a second call harmless. */
static void dropFrames(struct stream* s)
{
    for (int i = 0; i < DISTINCT_FRAMES; ++i) {
        free(s->frames[i].bytes);
        s->frames[i].bytes = NULL;
    }
}

/* Serves both TRY_FMT (apply 0) and S_FMT. A size that is not offered is not an error: the
   caller's struct is rewritten with the nearest mode, and the caller must read back what it got. */
static int setFormat(struct stream* s, struct v4l2_format* f, int apply)
{
    if (f->type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
        return fail(EINVAL);
    /* Whatever is not MJPEG becomes YUYV, so nearestMode below always finds a mode. */
    uint32_t fourcc = f->fmt.pix.pixelformat == V4L2_PIX_FMT_MJPEG ? V4L2_PIX_FMT_MJPEG : V4L2_PIX_FMT_YUYV;
    const struct mode* m = nearestMode(fourcc, (int)f->fmt.pix.width, (int)f->fmt.pix.height);
    fillFormat(&f->fmt.pix, m);
    if (!apply)
        return 0;
    /* Existing buffers were sized for the current mode. They must be given back with a REQBUFS of
       0 before the format can change, even to the same one. */
    if (!strcmp(s->settings.busy, "sfmt") || s->bufferCount > 0)
        return fail(EBUSY);
    /* The cached pictures have the old format and size. */
    if (m->fourcc != s->mode.fourcc || m->width != s->mode.width || m->height != s->mode.height)
        dropFrames(s);
    s->mode = *m;
    /* Back to the full rate of the mode: a rate chosen with S_PARM lasts only if it is set after
       the format. */
    s->fps = m->fps;
    return 0;
}

static int requestBuffers(struct stream* s, struct v4l2_requestbuffers* r)
{
    if (r->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || r->memory != V4L2_MEMORY_MMAP)
        return fail(EINVAL);
    if (!strcmp(s->settings.busy, "reqbufs"))
        return fail(EBUSY);
    if (s->streaming)
        return fail(EBUSY);
    /* Indexes queued earlier belong to the old set of buffers. */
    s->queued = 0;
    if (r->count == 0) {
        /* Giving the buffers back is also what lets setFormat change the mode again. */
        s->bufferCount = 0;
        return 0;
    }
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    s->bufferCount = r->count > MAX_BUFFERS ? MAX_BUFFERS : (int)r->count;
    /* Tells the caller how many it got: asking for 8 yields 4. */
    r->count = (uint32_t)s->bufferCount;
    /* Rounded up to whole pages, because each buffer is mapped at its own offset and mmap takes
       only multiples of a page. With pages of 4096 bytes, 320 x 240 needs 153600 bytes, or 37.5
       pages, and gets 38, which is 155648. */
    s->bufferSize = ((size_t)s->mode.width * (size_t)s->mode.height * 2 + page - 1) / page * page;
    /* The memfd must be as long as all buffers together, or touching a mapping beyond its end
       would raise SIGBUS. */
    if (ftruncate(s->fd, (off_t)(s->bufferSize * (size_t)s->bufferCount)) != 0)
        return fail(ENOMEM);
    return 0;
}

/* Rewrites the whole struct and keeps only the caller's type. Shared by QUERYBUF and dequeue. */
static void describeBuffer(const struct stream* s, struct v4l2_buffer* b, int index)
{
    uint32_t type = b->type;
    memset(b, 0, sizeof *b);
    b->type = type;
    b->index = (uint32_t)index;
    b->memory = V4L2_MEMORY_MMAP;
    b->length = (uint32_t)s->bufferSize;
    /* A true offset in the memfd, so the program's own mmap of the descriptor finds the buffer
       there. */
    b->m.offset = (uint32_t)(s->bufferSize * (size_t)index);
    b->flags = V4L2_BUF_FLAG_MAPPED | V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC;
    for (int i = 0; i < s->queued; ++i)
        if (s->queue[i] == index)
            b->flags |= V4L2_BUF_FLAG_QUEUED;
}

/* Counted from the start and not from the last frame, so delays do not add up: at 30 a second,
   frame 0 is due at once and frame 3 after 0.1 s. A reader that fell behind, or a stall that has
   ended, gets the overdue frames without a wait. A pace in the settings overrides the agreed rate. */
static double frameDue(struct stream* s)
{
    const int fps = s->settings.pace > 0 ? s->settings.pace : s->fps;
    double due = s->startSeconds + (double)s->delivered / fps;
    if (s->stallUntil > due)
        due = s->stallUntil;
    return due;
}

/* Called with the lock held; gives it up while waiting for a frame. */
static int dequeue(struct stream* s, struct v4l2_buffer* b)
{
    /* Everything is checked again after each sleep, because another thread may have stopped the
       stream or queued a buffer while the lock was free. */
    for (;;) {
        if (!s->streaming)
            return fail(EINVAL);
        if (s->ended || !nodePresent(&s->settings))
            return fail(ENODEV);
        double wait = frameDue(s) - now();
        if (s->queued > 0 && wait <= 0)
            break;
        if (s->nonblocking)
            return fail(EAGAIN);
        pthread_mutex_unlock(&lock);
        /* Short steps of at most 5 ms, also when the frame is due but no buffer is queued, so that
           a change made by another thread is soon noticed. */
        usleep(wait > 0 && wait < 0.005 ? (useconds_t)(wait * 1e6) : 5000);
        pthread_mutex_lock(&lock);
    }
    const uint64_t number = s->delivered;
    struct fake_frame* picture = &s->frames[number % DISTINCT_FRAMES];
    /* Made only once for each place in the cycle; later rounds reuse it until the mode changes or
       the descriptor is closed. */
    if (!picture->bytes)
        *picture = fake_camera_frame(s->mode.fourcc, s->mode.width, s->mode.height, number % DISTINCT_FRAMES);
    const int index = s->queue[0];
    /* The decrement inside the size does two things: it takes the first buffer off the queue and
       gives the number of entries left to move. */
    memmove(s->queue, s->queue + 1, sizeof s->queue[0] * (size_t)(--s->queued));
    /* Written through the descriptor; a program that mapped the buffer as shared sees it in its
       memory. */
    if (pwrite(s->fd, picture->bytes, picture->size, (off_t)(s->bufferSize * (size_t)index)) != (ssize_t)picture->size)
        return fail(EIO);
    /* Must come after the buffer has left the queue, or it would be reported as still queued. */
    describeBuffer(s, b, index);
    b->flags |= V4L2_BUF_FLAG_DONE;
    b->bytesused = (uint32_t)picture->size;
    b->field = V4L2_FIELD_NONE;
    b->sequence = (uint32_t)number;
    /* Stamped when the camera took it, as a driver does, however late it is read. */
    const double t = frameDue(s);
    b->timestamp.tv_sec = (time_t)t;
    b->timestamp.tv_usec = (suseconds_t)((t - (double)(time_t)t) * 1e6);
    /* Only now, since the stamp above uses frameDue, which would otherwise give the time of the
       next frame. */
    ++s->delivered;

    struct settings fresh;
    /* If the file cannot be read at this moment, the stream keeps the settings it had. */
    if (readSettings(&fresh))
        s->settings = fresh;
    /* Equality makes it happen once: with stall_after=30 it starts when the 30th frame is handed
       out, and the count passes 30 only once between two STREAMONs. */
    if (s->settings.stallAfter >= 0 && s->delivered == (uint64_t)s->settings.stallAfter)
        s->stallUntil = now() + s->settings.stallSeconds;
    /* This frame is still handed out; the next call gets ENODEV. Not an equality, so that a limit
       lowered below the current count ends the stream too. */
    if (s->settings.unplugAfter >= 0 && s->delivered >= (uint64_t)s->settings.unplugAfter) {
        s->ended = 1;
        unplugged = 1;
        /* The text that nodePresent waits to see changed. */
        strcpy(unpluggedWith, s->settings.text);
    }
    return 0;
}

static int queryControl(struct v4l2_queryctrl* q)
{
    const struct control* c = NULL;
    /* With this flag the caller asks for the control with the lowest id above the given one.
       Searching for the minimum keeps that right whatever the order of the table; after the last
       control EINVAL ends the walk. */
    if (q->id & V4L2_CTRL_FLAG_NEXT_CTRL) {
        const uint32_t after = q->id & ~V4L2_CTRL_FLAG_NEXT_CTRL;
        for (int i = 0; i < CONTROL_COUNT; ++i)
            if (controls[i].query.id > after && (!c || controls[i].query.id < c->query.id))
                c = &controls[i];
    } else {
        c = findControl(q->id);
    }
    if (!c)
        return fail(EINVAL);
    *q = c->query;
    /* Worked out at each query, because it depends on the current exposure mode and not on the
       table. */
    q->flags = controlFlags(c);
    return 0;
}

/* Answers from queryControl, so that both queries agree; the flag for the next control travels
   along inside the id. */
static int queryExtControl(struct v4l2_query_ext_ctrl* q)
{
    struct v4l2_queryctrl plain = {.id = q->id};
    if (queryControl(&plain) != 0)
        return -1;
    memset(q, 0, sizeof *q);
    q->id = plain.id;
    q->type = plain.type;
    memcpy(q->name, plain.name, sizeof plain.name);
    q->minimum = plain.minimum;
    q->maximum = plain.maximum;
    q->step = (uint64_t)plain.step;
    q->default_value = plain.default_value;
    q->flags = plain.flags;
    q->elem_size = 4;
    q->elems = 1;
    q->nr_of_dims = 0;
    return 0;
}

/* EINVAL for a gap does not mean the end of the menu: "Auto Exposure" fails at 0 and 2 and answers
   at 1 and 3. */
static int queryMenu(struct v4l2_querymenu* m)
{
    const char* name = menuItem(m->id, m->index);
    if (!name)
        return fail(EINVAL);
    memset(m->name, 0, sizeof m->name);
    snprintf((char*)m->name, sizeof m->name, "%s", name);
    return 0;
}

static int setControl(struct v4l2_control* v)
{
    struct control* c = findControl(v->id);
    if (!c)
        return fail(EINVAL);
    /* The range alone is not enough for a menu: 2 lies within 0 to 3 for the exposure mode but
       names no item. */
    if (v->value < c->query.minimum || v->value > c->query.maximum ||
        (c->query.type == V4L2_CTRL_TYPE_MENU && !menuItem(v->id, (uint32_t)v->value)))
        return fail(ERANGE);
    /* Checked after the range, so a bad exposure time gives ERANGE even while the control is
       inactive. */
    if (controlFlags(c) & V4L2_CTRL_FLAG_INACTIVE)
        return fail(EACCES);
    c->value = v->value;
    return 0;
}

static int enumFrameSizes(struct v4l2_frmsizeenum* e)
{
    uint32_t seen = 0;
    for (int i = 0; i < MODE_COUNT; ++i) {
        if (modes[i].fourcc != e->pixel_format)
            continue;
        /* Counts only the sizes of the format asked for: MJPEG index 3 is 1920 x 1080, and index 4
           ends the list with EINVAL. */
        if (seen++ == e->index) {
            e->type = V4L2_FRMSIZE_TYPE_DISCRETE;
            e->discrete.width = (uint32_t)modes[i].width;
            e->discrete.height = (uint32_t)modes[i].height;
            return 0;
        }
    }
    return fail(EINVAL);
}

static int enumFrameIntervals(struct v4l2_frmivalenum* e)
{
    const struct mode* m = findMode(e->pixel_format, (int)e->width, (int)e->height);
    if (!m || e->index > 1)
        return fail(EINVAL);
    e->type = V4L2_FRMIVAL_TYPE_DISCRETE;
    e->discrete.numerator = 1;
    /* Index 0 is the full rate and 1 the half: YUYV at 1280 x 720 offers 1/10 s and 1/5 s. */
    e->discrete.denominator = (uint32_t)(e->index == 0 ? m->fps : m->fps / 2);
    return 0;
}

/* Serves G_PARM (apply 0) and S_PARM. Either way the struct is rewritten with the rate in force,
   so the caller learns what it was granted. */
static int setParameters(struct stream* s, struct v4l2_streamparm* p, int apply)
{
    if (p->type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
        return fail(EINVAL);
    /* A numerator of 0 asks for no particular rate and leaves the current one; it would also
       divide by zero below. */
    if (apply && p->parm.capture.timeperframe.numerator > 0) {
        const double asked = (double)p->parm.capture.timeperframe.denominator / p->parm.capture.timeperframe.numerator;
        /* The request is an interval, turned into a rate here and settled on one of the two
           offered. In a mode of 30 a second the border is 22.5: asking for 25 gives 30, asking for
           20 gives 15. */
        s->fps = asked > s->mode.fps * 0.75 ? s->mode.fps : s->mode.fps / 2;
    }
    memset(&p->parm, 0, sizeof p->parm);
    p->parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
    p->parm.capture.timeperframe.numerator = 1;
    p->parm.capture.timeperframe.denominator = (uint32_t)s->fps;
    p->parm.capture.readbuffers = MAX_BUFFERS;
    return 0;
}

/* Called with the lock held. Returns 0, or -1 with errno set, as the real call does. */
static int cameraIoctl(struct stream* s, unsigned int request, void* arg)
{
    switch (request) {
    case VIDIOC_QUERYCAP: {
        struct v4l2_capability* c = arg;
        memset(c, 0, sizeof *c);
        strcpy((char*)c->driver, "uvcvideo");
        strcpy((char*)c->card, "Varnok Test Camera");
        strcpy((char*)c->bus_info, "usb-0000:00:14.0-1");
        c->version = 0x060100;
        c->device_caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
        /* The added flag tells the program that device_caps is filled in and may be read. */
        c->capabilities = c->device_caps | V4L2_CAP_DEVICE_CAPS;
        return 0;
    }
    case VIDIOC_G_INPUT:
        *(int*)arg = 0;
        return 0;
    case VIDIOC_S_INPUT:
        return *(int*)arg == 0 ? 0 : fail(EINVAL);
    case VIDIOC_ENUMINPUT: {
        struct v4l2_input* in = arg;
        if (in->index != 0)
            return fail(EINVAL);
        memset(in, 0, sizeof *in);
        strcpy((char*)in->name, "Camera 1");
        in->type = V4L2_INPUT_TYPE_CAMERA;
        return 0;
    }
    case VIDIOC_ENUM_FMT: {
        struct v4l2_fmtdesc* d = arg;
        if (d->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || d->index >= 2)
            return fail(EINVAL);
        /* Saved, because the struct is cleared before it is filled. */
        const uint32_t index = d->index;
        memset(d, 0, sizeof *d);
        d->index = index;
        d->type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        d->pixelformat = formats[index];
        d->flags = formats[index] == V4L2_PIX_FMT_MJPEG ? V4L2_FMT_FLAG_COMPRESSED : 0;
        strcpy((char*)d->description, formats[index] == V4L2_PIX_FMT_MJPEG ? "Motion-JPEG" : "YUYV 4:2:2");
        return 0;
    }
    case VIDIOC_ENUM_FRAMESIZES:
        return enumFrameSizes(arg);
    case VIDIOC_ENUM_FRAMEINTERVALS:
        return s->settings.noRate ? fail(ENOTTY) : enumFrameIntervals(arg);
    case VIDIOC_G_FMT: {
        struct v4l2_format* f = arg;
        if (f->type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
            return fail(EINVAL);
        fillFormat(&f->fmt.pix, &s->mode);
        return 0;
    }
    case VIDIOC_S_FMT:
        return setFormat(s, arg, 1);
    case VIDIOC_TRY_FMT:
        return setFormat(s, arg, 0);
    case VIDIOC_G_PARM:
        return s->settings.noRate ? fail(ENOTTY) : setParameters(s, arg, 0);
    case VIDIOC_S_PARM:
        return s->settings.noRate ? fail(ENOTTY) : setParameters(s, arg, 1);
    case VIDIOC_REQBUFS:
        return requestBuffers(s, arg);
    case VIDIOC_QUERYBUF: {
        struct v4l2_buffer* b = arg;
        if ((int)b->index >= s->bufferCount)
            return fail(EINVAL);
        describeBuffer(s, b, (int)b->index);
        return 0;
    }
    case VIDIOC_QBUF: {
        struct v4l2_buffer* b = arg;
        /* The second test keeps the queue from growing past its array, as bufferCount is never
           above MAX_BUFFERS. */
        if ((int)b->index >= s->bufferCount || s->queued >= s->bufferCount)
            return fail(EINVAL);
        s->queue[s->queued++] = (int)b->index;
        return 0;
    }
    case VIDIOC_DQBUF:
        return dequeue(s, arg);
    case VIDIOC_STREAMON:
        if (s->bufferCount == 0)
            return fail(EINVAL);
        /* Buffers queued before this call stay queued. The count starts again from 0, and with it
           unplug_after and stall_after. */
        s->streaming = 1;
        s->startSeconds = now();
        s->delivered = 0;
        s->stallUntil = 0;
        return 0;
    case VIDIOC_STREAMOFF:
        /* A thread waiting in dequeue finds this after its sleep and returns EINVAL. The buffers
           remain but must be queued again before the next start. */
        s->streaming = 0;
        s->queued = 0;
        return 0;
    case VIDIOC_QUERYCTRL:
        return queryControl(arg);
    case VIDIOC_QUERY_EXT_CTRL:
        return queryExtControl(arg);
    case VIDIOC_QUERYMENU:
        return queryMenu(arg);
    case VIDIOC_G_CTRL: {
        struct v4l2_control* v = arg;
        const struct control* c = findControl(v->id);
        if (!c)
            return fail(EINVAL);
        v->value = c->value;
        return 0;
    }
    case VIDIOC_S_CTRL:
        return setControl(arg);
    default:
        return fail(ENOTTY);  /* as a UVC camera answers G_STD, ENUMSTD and the like */
    }
}

/* ---- the interposed calls ----------------------------------------------- */

static int openCamera(const char* path, int flags)
{
    /* Returns -2 when the path is not the camera, which openWith needs to tell from -1, a camera
       that could not be opened. */
    struct settings s;
    if (!isCamera(path, &s))
        return -2;
    pthread_mutex_lock(&lock);
    int result = -1;
    struct stream* slot = NULL;
    for (int i = 0; i < MAX_STREAMS && !slot; ++i)
        if (!streams[i].active)
            slot = &streams[i];
    /* A missing node comes before a forbidden one, as with a real path: ENOENT wins when both are
       set. */
    if (!nodePresent(&s)) {
        errno = ENOENT;
    } else if (s.denyOpen) {
        errno = EACCES;
    } else if (!slot) {
        errno = EMFILE;
    } else {
        /* A real descriptor, so calls that are not replaced here work on it. If it cannot be made,
           the result stays -1 with the errno of memfd_create. */
        const int fd = memfd_create("varnok-camera-double", (flags & O_CLOEXEC) ? MFD_CLOEXEC : 0);
        if (fd >= 0) {
            /* Clears what an earlier stream left in the slot, ended above all. */
            memset(slot, 0, sizeof *slot);
            slot->active = 1;
            slot->fd = fd;
            slot->nonblocking = (flags & O_NONBLOCK) != 0;
            slot->settings = s;
            slot->mode = modes[1]; /* YUYV 640 x 480, as UVC cameras wake up */
            slot->fps = slot->mode.fps;
            result = fd;
        }
    }
    pthread_mutex_unlock(&lock);
    return result;
}

static int openWith(const char* name, const char* path, int flags, mode_t mode)
{
    const int camera = openCamera(path, flags);
    if (camera != -2)
        return camera;
    /* The mode can be passed in any case: open ignores it unless the flags create a file. */
    return REAL(name, open_fn)(path, flags, mode);
}

/* The mode is there to be read only when the flags create a file; fetching an argument that was
   not passed is undefined. */
#define OPEN_MODE(flags)                                                                                              \
    mode_t mode = 0;                                                                                                  \
    if ((flags) & (O_CREAT | __O_TMPFILE)) {                                                                          \
        va_list args;                                                                                                 \
        va_start(args, flags);                                                                                        \
        mode = va_arg(args, mode_t);                                                                                  \
        va_end(args);                                                                                                 \
    }

int open(const char* path, int flags, ...)
{
    OPEN_MODE(flags)
    return openWith("open", path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    OPEN_MODE(flags)
    return openWith("open64", path, flags, mode);
}

/* The name glibc's fortified headers call for an open without a mode; without it such a program
   would reach the real device path. */
int __open_2(const char* path, int flags)
{
    return openWith("open", path, flags, 0);
}

int __open64_2(const char* path, int flags)
{
    return openWith("open64", path, flags, 0);
}

int close(int fd)
{
    pthread_mutex_lock(&lock);
    struct stream* s = findStream(fd);
    if (s) {
        /* The slot is freed before the descriptor is closed. The other way round, another thread
           could be given the same number for an ordinary file and have it taken for the camera. */
        dropFrames(s);
        s->active = 0;
    }
    pthread_mutex_unlock(&lock);
    return REAL("close", close_fn)(fd);
}

int ioctl(int fd, unsigned long request, ...)
{
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    pthread_mutex_lock(&lock);
    struct stream* s = findStream(fd);
    if (!s) {
        pthread_mutex_unlock(&lock);
        /* Made without the lock, so that a slow call on another device does not hold up the
           camera. */
        return REAL("ioctl", ioctl_fn)(fd, request, arg);
    }
    /* The kernel reads the request as 32 bits: a program that keeps it in an
     * int (Motion does) passes it sign-extended. */
    const int result = cameraIoctl(s, (unsigned int)request, arg);
    /* Kept across the unlock, which could otherwise change what the caller reads. */
    const int error = errno;
    pthread_mutex_unlock(&lock);
    errno = error;
    return result;
}

static int statCamera(const char* name, const char* path, struct stat* buf)
{
    struct settings s;
    if (!isCamera(path, &s))
        return REAL(name, stat_fn)(path, buf);
    /* Needed even for a stat, since nodePresent may clear the unplug. */
    pthread_mutex_lock(&lock);
    const int present = nodePresent(&s);
    pthread_mutex_unlock(&lock);
    if (!present)
        return fail(ENOENT);
    memset(buf, 0, sizeof *buf);
    /* A character device, as a program expects of a camera node, although the descriptor behind it
       is a memfd. */
    buf->st_mode = S_IFCHR | 0660;
    buf->st_rdev = makedev(81, 0);
    buf->st_nlink = 1;
    return 0;
}

int stat(const char* path, struct stat* buf)
{
    return statCamera("stat", path, buf);
}

int stat64(const char* path, struct stat64* buf)
{
    /* The cast relies on both structs having the same layout, as they do on 64-bit Linux. */
    return statCamera("stat64", path, (struct stat*)buf);
}

/* A camera descriptor is readable when a frame is due and a buffer waits. A
 * poll that mixes a camera with other descriptors sees only the camera. The
 * wait sleeps until the next frame is due, as a driver's wakes once a frame,
 * and looks again at least every 50 ms for an unplug. */
int poll(struct pollfd* fds, nfds_t count, int timeout)
{
    /* Meant only for a timeout of 0 or more; a negative one waits without end, and the deadline is
       not looked at. */
    const double deadline = now() + timeout / 1000.0;
    for (;;) {
        int cameras = 0;
        int ready = 0;
        double nextDue = now() + 0.05;
        pthread_mutex_lock(&lock);
        for (nfds_t i = 0; i < count; ++i) {
            struct stream* s = findStream(fds[i].fd);
            if (!s) {
                fds[i].revents = 0;
                continue;
            }
            ++cameras;
            fds[i].revents = 0;
            if (s->ended || !nodePresent(&s->settings)) {
                /* Reported even if it was not asked for, as poll does with errors, so that a
                   waiting program wakes up and meets ENODEV. */
                fds[i].revents = POLLERR;
            } else if (s->streaming && s->queued > 0) {
                const double due = frameDue(s);
                if (due <= now())
                    fds[i].revents = fds[i].events & (POLLIN | POLLRDNORM);
                else if (due < nextDue)
                    nextDue = due;
            }
            ready += fds[i].revents != 0;
        }
        pthread_mutex_unlock(&lock);
        /* No camera among them: the real poll does the whole wait and fills in revents itself. */
        if (cameras == 0)
            return REAL("poll", poll_fn)(fds, count, timeout);
        /* A timeout of 0 returns here after one look. */
        if (ready > 0 || (timeout >= 0 && now() >= deadline))
            return ready;
        if (timeout >= 0 && deadline < nextDue)
            nextDue = deadline;
        const double wait = nextDue - now();
        /* At least half a millisecond, so that a frame about to fall due does not turn the loop
           into a busy wait. */
        usleep(wait > 0.0005 ? (useconds_t)(wait * 1e6) : 500);
    }
}
