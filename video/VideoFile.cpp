/*
 * Encodes RGB pictures into an H.264 file through FFmpeg. The constructor sets up container,
 * encoder, colour converter and temporary file in Encoder::Open; AddBottomUpRgb converts each
 * picture into one reused frame and passes it to Encode, which writes out the packets that are
 * ready. Finish drains the encoder, completes the container and renames the file. The flags in
 * Encoder record how far this got, and its destructor uses them to undo an unfinished video, also
 * when the constructor throws.
 */
#include "video/VideoFile.h"

#include "foundation/Exceptions.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <unistd.h>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr const char* encoderName = "libx264";
// Frame rates are kept to a thousandth of a frame a second, so that the rational the
// container stores is small and every range of one flight gets the same one.
constexpr int rateDenominator = 1000;
constexpr int bytesPerPixel = 3;

// Tells apart the temporaries of several videos written at once into one folder.
std::atomic<unsigned> temporaryCount{0};

std::string Reason(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

// Rounds to thousandths and reduces the fraction: 30 becomes 30000/1000 and then 30/1, while
// 23.976 becomes 23976/1000 and then 2997/125.
AVRational RateOf(double framesPerSecond) {
    int numerator = 0;
    int denominator = 0;
    av_reduce(&numerator, &denominator, std::llround(framesPerSecond * rateDenominator),
              rateDenominator, std::numeric_limits<int>::max());
    return AVRational{numerator, denominator};
}

}  // namespace

// Everything FFmpeg hands out, given back in reverse in the destructor.
struct VideoFile::Encoder {
    std::string path;
    std::string temporary;
    // These pointers start out null because Open can throw between any two allocations; the
    // destructor then meets a mixture of set and null ones, which FFmpeg's free functions accept.
    AVFormatContext* container = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* converter = nullptr;
    // The temporary file exists, and is open for writing.
    bool created = false;
    // Separate from `created` because Finish closes the file before renaming it: in between, the
    // file must still be removed on failure but not closed again.
    bool opened = false;
    bool finished = false;

    ~Encoder() {
        sws_freeContext(converter);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (container != nullptr) {
            // Freeing the container does not close its file, and the handle is reached through the
            // container, so closing has to come first.
            if (opened) {
                avio_closep(&container->pb);
            }
            avformat_free_context(container);
        }
        if (created && !finished) {
            std::remove(temporary.c_str());
        }
    }

    [[noreturn]] void Fail(const std::string& what) const {
        throw GeneralException("Cannot write '" + path + "': " + what);
    }
    void Check(int result, const char* what) const {
        // FFmpeg reports errors as negative numbers; zero and positive results count as success.
        if (result < 0) {
            Fail(std::string(what) + ": " + Reason(result));
        }
    }
    // A write that failed inside the container's buffer shows only on the buffer.
    void CheckWritten(int result) const {
        // The buffer's error is used only when the call itself succeeded, so a more direct error
        // is not overwritten.
        if (result >= 0 && container->pb != nullptr && container->pb->error < 0) {
            result = container->pb->error;
        }
        Check(result, "writing failed");
    }

    void Open(int width, int height, double framesPerSecond);
    void Encode(const AVFrame* next);
};

void VideoFile::Encoder::Open(int width, int height, double framesPerSecond) {
    // yuv420p stores colour at half the width and height, so 1920x1080 passes and 1921x1080 is
    // refused.
    if (width <= 0 || height <= 0 || width % 2 != 0 || height % 2 != 0) {
        Fail("a video needs an even width and height, not " + std::to_string(width) + "x" +
             std::to_string(height));
    }
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // too.
    if (!(framesPerSecond > 0.0) || !std::isfinite(framesPerSecond)) {
        Fail("a video needs a frame rate above 0");
    }
    // The format is guessed from the final path, since the temporary name ends in a suffix that is
    // no container's extension. It is then passed explicitly when the container is made.
    const AVOutputFormat* format = av_guess_format(nullptr, path.c_str(), nullptr);
    if (format == nullptr) {
        Fail("no video container is known by that extension (such as .mp4 or .mkv)");
    }
    const AVCodec* h264 = avcodec_find_encoder_by_name(encoderName);
    if (h264 == nullptr) {
        h264 = avcodec_find_encoder(AV_CODEC_ID_H264);
    }
    if (h264 == nullptr) {
        Fail("this machine's FFmpeg has no H.264 encoder");
    }
    Check(avformat_alloc_output_context2(&container, format, nullptr, temporary.c_str()),
          "cannot make the container");
    codec = avcodec_alloc_context3(h264);
    frame = av_frame_alloc();
    packet = av_packet_alloc();
    if (codec == nullptr || frame == nullptr || packet == nullptr) {
        Fail("out of memory");
    }
    const AVRational rate = RateOf(framesPerSecond);
    codec->width = width;
    codec->height = height;
    codec->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick lasts one frame, so timestamps are plain frame numbers: at 30 frames a second the
    // base is 1/30, and frame 45 is shown at 1.5 seconds.
    codec->time_base = av_inv_q(rate);
    codec->framerate = rate;
    codec->color_range = AVCOL_RANGE_MPEG;
    codec->color_primaries = AVCOL_PRI_BT709;
    codec->color_trc = AVCOL_TRC_BT709;
    codec->colorspace = AVCOL_SPC_BT709;
    // Some containers, MP4 among them, keep the codec headers once for the whole file instead of
    // in the stream. The encoder has to know this before it is opened.
    if ((format->flags & AVFMT_GLOBALHEADER) != 0) {
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    // The result is ignored on purpose of the fallback above: an encoder without a "crf" option
    // keeps its own rate control and the video is still written.
    av_opt_set_int(codec->priv_data, "crf", ConstantRateFactor, 0);
    Check(avcodec_open2(codec, h264, nullptr), "cannot start the H.264 encoder");

    stream = avformat_new_stream(container, nullptr);
    if (stream == nullptr) {
        Fail("out of memory");
    }
    Check(avcodec_parameters_from_context(stream->codecpar, codec), "cannot describe the video");
    stream->time_base = codec->time_base;
    stream->avg_frame_rate = rate;

    frame->format = codec->pix_fmt;
    frame->width = width;
    frame->height = height;
    // The buffer is sized from the format, width and height, so these must be set before.
    Check(av_frame_get_buffer(frame, 0), "out of memory");
    converter = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, AV_PIX_FMT_YUV420P,
                               SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (converter == nullptr) {
        Fail("cannot convert the pictures to yuv420p");
    }
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    constexpr int fixedOne = 1 << 16;
    // Full-range RGB goes in and limited-range BT.709 comes out, matching the colour tags set on
    // the codec; if the two disagreed, players would show shifted colours. The last three values
    // are brightness 0 and contrast and saturation 1 in 16.16 fixed point.
    sws_setColorspaceDetails(converter, bt709, 1, bt709, 0, 0, fixedOne, fixedOne);

    // Opened after the rest of the setup, so a failure up to here leaves no file behind.
    Check(avio_open(&container->pb, temporary.c_str(), AVIO_FLAG_WRITE),
          ("cannot create '" + temporary + "'").c_str());
    created = true;
    opened = true;
    CheckWritten(avformat_write_header(container, nullptr));
}

// One frame in can give no packet or several, as the encoder may hold frames back; hence the loop
// until it asks for more input or reports its end. A null `next` starts the draining, after which
// no more frames are accepted.
void VideoFile::Encoder::Encode(const AVFrame* next) {
    Check(avcodec_send_frame(codec, next), "the encoder refused a frame");
    for (;;) {
        const int received = avcodec_receive_packet(codec, packet);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) {
            return;
        }
        Check(received, "the encoder failed");
        // Writing the header may have replaced the stream's time base. If it became 1/15360 at 30
        // frames a second, tick 1 turns into 512.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        CheckWritten(av_interleaved_write_frame(container, packet));
    }
}

VideoFile::VideoFile(const std::string& path, int width, int height, double framesPerSecond)
    : path(path), encoder(std::make_unique<Encoder>()) {
    // The libraries' own chatter (the encoder's statistics, above all) would bury the program's
    // lines; what goes wrong comes back in their results, which the errors here name.
    av_log_set_level(AV_LOG_FATAL);
    encoder->path = path;
    // The process id and the counter keep names distinct between and within running processes, as
    // in "a.mp4.saving-1234-0". Staying in the target's folder lets the final rename work without
    // copying.
    encoder->temporary =
        path + ".saving-" + std::to_string(getpid()) + "-" + std::to_string(temporaryCount++);
    encoder->Open(width, height, framesPerSecond);
}

VideoFile::~VideoFile() = default;

void VideoFile::AddBottomUpRgb(int width, int height, const std::vector<std::uint8_t>& pixels) {
    Encoder& e = *encoder;
    if (e.finished) {
        e.Fail("the video is finished");
    }
    // Rows must be packed without padding: a 2x2 picture has 12 bytes, not the 16 that rows
    // aligned to four bytes would take.
    if (width != e.codec->width || height != e.codec->height ||
        pixels.size() != static_cast<std::size_t>(width) * height * bytesPerPixel) {
        e.Fail("a frame of " + std::to_string(width) + "x" + std::to_string(height) +
               " does not fit a video of " + std::to_string(e.codec->width) + "x" +
               std::to_string(e.codec->height));
    }
    // The encoder may still hold a reference to the last picture's buffer; this gives the frame a
    // buffer of its own before it is overwritten.
    e.Check(av_frame_make_writable(e.frame), "out of memory");
    // The bottom row comes first: the converter walks up from the last row in memory.
    const int stride = width * bytesPerPixel;
    // For a 4x2 picture the stride is 12, so reading starts at byte 12 and steps back to byte 0,
    // which turns the picture upright without a copy.
    const std::uint8_t* top = pixels.data() + static_cast<std::size_t>(height - 1) * stride;
    const std::uint8_t* const planes[] = {top};
    const int strides[] = {-stride};
    sws_scale(e.converter, planes, strides, 0, height, e.frame->data, e.frame->linesize);
    e.frame->pts = framesAdded;
    e.Encode(e.frame);
    // Counted after encoding, so a frame that threw is not included.
    ++framesAdded;
}

void VideoFile::Finish() {
    Encoder& e = *encoder;
    if (e.finished) {
        return;
    }
    e.Encode(nullptr);
    e.CheckWritten(av_write_trailer(e.container));
    // Closing does not say whether its last write arrived: the flush before it does.
    avio_flush(e.container->pb);
    e.CheckWritten(0);
    // Cleared before the close, whose failure throws: the destructor must not close the file a
    // second time.
    e.opened = false;
    e.Check(avio_closep(&e.container->pb), "writing failed");
    if (std::rename(e.temporary.c_str(), path.c_str()) != 0) {
        e.Fail("cannot give the finished video its name");
    }
    // Set last, so that a throw from any step above leaves the destructor to remove the temporary.
    e.finished = true;
}
