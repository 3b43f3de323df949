/*
 * Decodes a video from start to end with FFmpeg and collects what the tests compare. ProbeVideo
 * opens the container, picks one video stream, opens a decoder for it, and then feeds it packets
 * and takes out frames until both run dry. Check turns FFmpeg's error codes into exceptions, and
 * Reading owns the FFmpeg objects so that they are freed when one is thrown.
 */
#include "VideoProbe.h"

#include "foundation/Exceptions.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

// Zero and positive results pass, so this also suits calls that return an index, such as
// av_find_best_stream.
void Check(int result, const std::string& what) {
    if (result < 0) {
        char reason[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(result, reason, sizeof reason);
        throw GeneralException(what + ": " + reason);
    }
}

// The free functions accept null pointers, so the destructor works however far ProbeVideo got
// before it threw.
struct Reading {
    AVFormatContext* container = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    ~Reading() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&container);
    }
};

std::vector<std::uint8_t> TopDownRgb(const AVFrame& frame) {
    SwsContext* converter = sws_getContext(
        frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), frame.width,
        frame.height, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr);
    // Rows are packed, so a 64 pixel row takes 192 bytes. The size stays the same and the pixel
    // format alone is converted.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(frame.width) * frame.height * 3);
    std::uint8_t* const planes[] = {rgb.data()};
    const int strides[] = {frame.width * 3};
    sws_scale(converter, frame.data, frame.linesize, 0, frame.height, planes, strides);
    sws_freeContext(converter);
    return rgb;
}

}  // namespace

VideoFacts ProbeVideo(const std::string& path, const std::string& format) {
    // The log level is global to the process and stays changed after this call.
    av_log_set_level(AV_LOG_FATAL);
    Reading reading;
    AVDictionary* options = nullptr;
    // A null input format lets FFmpeg detect the container from the file itself.
    const AVInputFormat* input = nullptr;
    if (!format.empty()) {
        input = av_find_input_format(format.c_str());
        // The list names files by plain relative paths.
        av_dict_set(&options, "safe", "0", 0);
    }
    const int opened = avformat_open_input(&reading.container, path.c_str(), input, &options);
    // Opening leaves unused options in the dictionary, so it is freed before Check can throw.
    av_dict_free(&options);
    Check(opened, "Cannot open '" + path + "'");
    Check(avformat_find_stream_info(reading.container, nullptr), "No streams in '" + path + "'");
    const int index =
        av_find_best_stream(reading.container, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    Check(index, "No video in '" + path + "'");
    const AVStream* stream = reading.container->streams[index];
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (decoder == nullptr) {
        throw GeneralException("No decoder for '" + path + "'");
    }
    reading.codec = avcodec_alloc_context3(decoder);
    // The parameters carry setup data that the packets may lack, as with H.264 in MP4, so they
    // must be copied before the decoder is opened.
    Check(avcodec_parameters_to_context(reading.codec, stream->codecpar), "Bad parameters");
    Check(avcodec_open2(reading.codec, decoder, nullptr), "Cannot decode '" + path + "'");

    VideoFacts facts;
    facts.width = stream->codecpar->width;
    facts.height = stream->codecpar->height;
    facts.rateNumerator = stream->avg_frame_rate.num;
    facts.rateDenominator = stream->avg_frame_rate.den;
    facts.codec = decoder->name;
    const char* pixels = av_get_pix_fmt_name(static_cast<AVPixelFormat>(stream->codecpar->format));
    facts.pixelFormat = pixels != nullptr ? pixels : "";

    bool firstPacket = true;
    // One packet may yield no frame or several, so this takes frames until the decoder has no more
    // to give. The count is tested before it is raised, so the first frame alone is converted.
    auto drain = [&] {
        while (avcodec_receive_frame(reading.codec, reading.frame) >= 0) {
            if (facts.frames++ == 0) {
                facts.firstFrame = TopDownRgb(*reading.frame);
            }
        }
    };
    while (av_read_frame(reading.container, reading.packet) >= 0) {
        if (reading.packet->stream_index == index) {
            if (firstPacket) {
                facts.startsOnKeyFrame = (reading.packet->flags & AV_PKT_FLAG_KEY) != 0;
                firstPacket = false;
            }
            // Draining after each packet makes room in the decoder, which could otherwise refuse
            // the next one.
            Check(avcodec_send_packet(reading.codec, reading.packet), "Damaged '" + path + "'");
            drain();
        }
        // The packet is reused, so its data is released on each round, also for packets of other
        // streams.
        av_packet_unref(reading.packet);
    }
    // A null packet tells the decoder that the input has ended. Without it, frames held back for
    // reordering would be missing from the count.
    Check(avcodec_send_packet(reading.codec, nullptr), "Damaged '" + path + "'");
    drain();
    return facts;
}
