#include "record/JpegDecoder.h"

#include "record/JpegErrorExit.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <new>

namespace varnok {
namespace {

// The most rows of one component in an iMCU row: 4 x 8.
constexpr int kMostRows = 4 * DCTSIZE;

// FFmpeg's planar format for the picture's components, full range being
// said apart; none for colours other than YCbCr or grey, or a sampling of
// the chroma other than one each per iMCU.
AVPixelFormat planarFormat(const jpeg_decompress_struct& info)
{
    if (info.num_components == 1)
        return AV_PIX_FMT_GRAY8;
    if (info.num_components != 3 || info.jpeg_color_space != JCS_YCbCr)
        return AV_PIX_FMT_NONE;
    for (int c = 1; c < 3; ++c)
        if (info.comp_info[c].h_samp_factor != 1 || info.comp_info[c].v_samp_factor != 1)
            return AV_PIX_FMT_NONE;
    const int h = info.comp_info[0].h_samp_factor;
    const int v = info.comp_info[0].v_samp_factor;
    if (v == 1)
        return h == 1 ? AV_PIX_FMT_YUV444P : h == 2 ? AV_PIX_FMT_YUV422P : h == 4 ? AV_PIX_FMT_YUV411P : AV_PIX_FMT_NONE;
    if (v == 2)
        return h == 1 ? AV_PIX_FMT_YUV440P : h == 2 ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_NONE;
    return AV_PIX_FMT_NONE;
}

}  // namespace

JpegDecoder::JpegDecoder() : picture_(av_frame_alloc())
{
    if (!picture_)
        throw std::bad_alloc();
}

JpegDecoder::~JpegDecoder()
{
    av_frame_free(&picture_);
}

const AVFrame* JpegDecoder::decode(std::span<const std::uint8_t> jpeg)
{
    jpeg_decompress_struct info{};
    JpegErrorExit error{};
    info.err = error.install();
    // Nothing with a destructor lives between setjmp and the jumps.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    const AVPixelFormat format = planarFormat(info);
    if (format == AV_PIX_FMT_NONE) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    info.raw_data_out = TRUE;
    jpeg_start_decompress(&info);
    // Whole blocks are decoded: each plane reaches to the last block's edge.
    av_frame_unref(picture_);
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        picture_->linesize[c] = static_cast<int>(component.width_in_blocks) * DCTSIZE;
        planes_[c].resize(static_cast<std::size_t>(picture_->linesize[c]) * info.total_iMCU_rows *
                          component.v_samp_factor * DCTSIZE);
        picture_->data[c] = planes_[c].data();
    }
    JSAMPROW rows[3][kMostRows];
    JSAMPARRAY components[3] = {rows[0], rows[1], rows[2]};
    for (JDIMENSION band = 0; info.output_scanline < info.output_height; ++band) {
        for (int c = 0; c < info.num_components; ++c) {
            const int bandRows = info.comp_info[c].v_samp_factor * DCTSIZE;
            const std::size_t first = static_cast<std::size_t>(band) * bandRows;
            for (int row = 0; row < bandRows; ++row)
                rows[c][row] = picture_->data[c] + (first + row) * picture_->linesize[c];
        }
        jpeg_read_raw_data(&info, components, static_cast<JDIMENSION>(info.max_v_samp_factor * DCTSIZE));
    }
    picture_->format = format;
    picture_->width = static_cast<int>(info.image_width);
    picture_->height = static_cast<int>(info.image_height);
    picture_->color_range = AVCOL_RANGE_JPEG;
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return picture_;
}

}  // namespace varnok
