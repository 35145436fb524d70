/*
 * Decodes a JPEG held in memory to RGB rows and keeps what its header says about size, colour
 * space, coding and quantisation. The header facts are taken after jpeg_read_header and before
 * decompression starts.
 */
#pragma once

// A JPEG picture as libjpeg decodes it, an independent reader of the files
// and thumbnails the monitor writes.
#include <jpeglib.h>

#include <cstddef>
#include <cstdio>
#include <vector>

namespace varnok::test {

struct Decoded {
    int width = 0, height = 0, components = 0;
    J_COLOR_SPACE colourSpace = JCS_UNKNOWN;
    bool progressive = true;
    std::vector<int> lumaTable;
    std::vector<unsigned char> rgb;
};

inline Decoded decodeJpeg(const std::vector<unsigned char>& bytes)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    // This handler ends the whole process on a fatal error, so the bytes must be a JPEG that
    // libjpeg can read.
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), bytes.size());
    jpeg_read_header(&info, TRUE);
    Decoded d;
    d.width = static_cast<int>(info.image_width);
    d.height = static_cast<int>(info.image_height);
    d.components = info.num_components;
    d.colourSpace = info.jpeg_color_space;
    d.progressive = info.progressive_mode;
    // libjpeg keeps quantval in natural order, not zigzag, so these are the top row of table 0.
    for (int i = 0; i < 8; ++i)
        d.lumaTable.push_back(info.quant_tbl_ptrs[0]->quantval[i]);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    d.rgb.resize(static_cast<std::size_t>(d.width) * d.height * 3);
    while (info.output_scanline < info.output_height) {
        // output_scanline moves on with each row read: at width 320, row 2 starts at byte 1920.
        JSAMPROW row = d.rgb.data() + static_cast<std::size_t>(info.output_scanline) * d.width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return d;
}

}  // namespace varnok::test
