#ifndef VARNOK_FAKE_V4L2_CAMERA_H
#define VARNOK_FAKE_V4L2_CAMERA_H

/* The pictures of the V4L2 camera double, shared with the tests that check
 * what the program made of them. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The grey level of pixel (x, y) in frame n: flat 16 x 16 blocks, which
 * Motion-JPEG keeps nearly exact, moving one block a frame so that frames
 * differ; five frames make the cycle. Camera range (16 to 235). */
static inline uint8_t fake_camera_luma(int x, int y, uint64_t n)
{
    const uint64_t block = (uint64_t)(x / 16 + y / 16) + n;
    return (uint8_t)(40 + 40 * (block % 5));
}

struct fake_frame {
    unsigned char* bytes;  /* malloc'd */
    size_t size;
};

/* Frame n of the pattern as the camera sends it: YUYV or a baseline JPEG. */
struct fake_frame fake_camera_frame(uint32_t fourcc, int width, int height, uint64_t n);
/* Frame n as a baseline 4:2:2 JPEG made by libjpeg at `quality` (1 to 100),
 * with its quantisation and Huffman tables; the camera sends quality 90. */
struct fake_frame fake_camera_jpeg(int width, int height, uint64_t n, int quality);

#ifdef __cplusplus
}
#endif

#endif
