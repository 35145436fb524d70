/* The camera double's pictures: grey blocks, as raw YUYV or Motion-JPEG. */
#include "fake_v4l2_camera.h"

#include <linux/videodev2.h>
#include <stdio.h>
#include <stdlib.h>

#include <jpeglib.h>

/* Draws frame n of the grey pattern and returns it in a malloc'd buffer with its size, for the
   caller to free. fake_camera_frame picks the format: Motion-JPEG goes through libjpeg at quality
   90, and any other fourcc gets raw YUYV. Both take each pixel's grey from fake_camera_luma, so
   the formats show the same picture. */
static struct fake_frame yuyvFrame(int width, int height, uint64_t n)
{
    struct fake_frame frame = {malloc((size_t)width * (size_t)height * 2), (size_t)width * (size_t)height * 2};
    unsigned char* p = frame.bytes;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            *p++ = fake_camera_luma(x, y, n);
            *p++ = 128;  /* U, then V: no colour */
        }
    return frame;
}

struct fake_frame fake_camera_jpeg(int width, int height, uint64_t n, int quality)
{
    struct jpeg_compress_struct info;
    struct jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* bytes = NULL;
    unsigned long size = 0;
    /* With bytes still NULL, libjpeg mallocs the output itself and grows it; bytes and size are
       final only after jpeg_finish_compress. */
    jpeg_mem_dest(&info, &bytes, &size);
    info.image_width = (JDIMENSION)width;
    info.image_height = (JDIMENSION)height;
    info.input_components = 3;
    info.in_color_space = JCS_YCbCr;
    jpeg_set_defaults(&info);
    /* This resets the sampling factors to libjpeg's 4:2:0, so the 4:2:2 ones must be set after it. */
    jpeg_set_colorspace(&info, JCS_YCbCr);
    info.comp_info[0].h_samp_factor = 2;  /* 4:2:2, as UVC cameras send */
    info.comp_info[0].v_samp_factor = 1;
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    unsigned char* row = malloc((size_t)width * 3);
    while (info.next_scanline < info.image_height) {
        for (int x = 0; x < width; ++x) {
            row[3 * x] = fake_camera_luma(x, (int)info.next_scanline, n);
            row[3 * x + 1] = 128;
            row[3 * x + 2] = 128;
        }
        jpeg_write_scanlines(&info, &row, 1);
    }
    free(row);
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    struct fake_frame frame = {bytes, size};
    return frame;
}

struct fake_frame fake_camera_frame(uint32_t fourcc, int width, int height, uint64_t n)
{
    return fourcc == V4L2_PIX_FMT_MJPEG ? fake_camera_jpeg(width, height, n, 90) : yuyvFrame(width, height, n);
}
