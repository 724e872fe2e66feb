/*
 * Gives tests two independent ways to inspect a file. probeFile demuxes all of it into facts for
 * each stream, with times in seconds, while firstFrameBgr decodes only as far as the first picture
 * and converts it to packed BGR. Each opens and closes the file itself, so they can be called in
 * either order. Failure shows only in the result, as opened staying false or an empty vector, so
 * check that first.
 */
#pragma once

// Reads a finished recording back with libavformat: what a player sees.

#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
#include <libavutil/log.h>
}

namespace folica_test {

// FFmpeg's own progress lines would drown the test output.
inline const bool kQuietFfmpeg = (av_log_set_level(AV_LOG_ERROR), true);

struct ProbedStream {
  AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
  AVCodecID codec = AV_CODEC_ID_NONE;
  int packets = 0;
  double firstPts = 0;  // seconds
  double endTime = 0;   // seconds: last pts plus that packet's duration
  int sampleRate = 0;
  int channels = 0;
  int width = 0;
  int height = 0;
};

struct ProbedFile {
  bool opened = false;
  std::string format;
  std::vector<ProbedStream> streams;
  // Returns the first stream of the type, or null. The pointer refers into streams and is valid
  // only while this object lives unchanged.
  const ProbedStream* find(AVMediaType type) const {
    for (const auto& s : streams)
      if (s.type == type) return &s;
    return nullptr;
  }
};

inline ProbedFile probeFile(const std::string& path) {
  ProbedFile result;
  AVFormatContext* ctx = nullptr;
  // On failure avformat_open_input frees the context itself, so nothing is closed here; the next
  // failure path does have to close it.
  if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0) return result;
  if (avformat_find_stream_info(ctx, nullptr) < 0) {
    avformat_close_input(&ctx);
    return result;
  }
  result.opened = true;
  result.format = ctx->iformat->name;
  result.streams.resize(ctx->nb_streams);
  // firstPts starts at 0, so without this flag a stream beginning at 0.5 s would be reported as
  // beginning at 0.
  std::vector<bool> seen(ctx->nb_streams, false);
  for (unsigned i = 0; i < ctx->nb_streams; ++i) {
    const AVCodecParameters* p = ctx->streams[i]->codecpar;
    auto& s = result.streams[i];
    s.type = p->codec_type;
    s.codec = p->codec_id;
    s.sampleRate = p->sample_rate;
    s.channels = p->ch_layout.nb_channels;
    s.width = p->width;
    s.height = p->height;
  }
  AVPacket* pkt = av_packet_alloc();
  while (av_read_frame(ctx, pkt) >= 0) {
    auto& s = result.streams[pkt->stream_index];
    const AVRational tb = ctx->streams[pkt->stream_index]->time_base;
    // Falls back to the decoding time when a packet has no presentation time. A packet with
    // neither is still counted but does not move the time span.
    const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    if (ts != AV_NOPTS_VALUE) {
      const double t = ts * av_q2d(tb);
      // Packets arrive in decoding order, which differs from display order when there are
      // B-frames, hence a minimum here and a maximum for the end. As an example, timestamp 45 in a
      // 1/30 time base is 1.5 s.
      if (!seen[pkt->stream_index] || t < s.firstPts) s.firstPts = t;
      seen[pkt->stream_index] = true;
      s.endTime = std::max(s.endTime, (ts + pkt->duration) * av_q2d(tb));
    }
    ++s.packets;
    // The packet is reused, so its buffer must be released before the next read.
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
  avformat_close_input(&ctx);
  return result;
}

// The first decoded video frame as packed BGR (empty on failure).
inline std::vector<uint8_t> firstFrameBgr(const std::string& path, int* width, int* height) {
  std::vector<uint8_t> out;
  AVFormatContext* ctx = nullptr;
  if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0) return out;
  avformat_find_stream_info(ctx, nullptr);
  const int index = av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) {
    avformat_close_input(&ctx);
    return out;
  }
  const AVCodec* codec = avcodec_find_decoder(ctx->streams[index]->codecpar->codec_id);
  AVCodecContext* dec = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(dec, ctx->streams[index]->codecpar);
  avcodec_open2(dec, codec, nullptr);
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  bool got = false;
  // A decoder may need several packets before it returns a picture, so a failed receive just moves
  // on to the next packet.
  while (!got && av_read_frame(ctx, pkt) >= 0) {
    if (pkt->stream_index == index && avcodec_send_packet(dec, pkt) >= 0)
      got = avcodec_receive_frame(dec, frame) >= 0;
    av_packet_unref(pkt);
  }
  if (!got) {
    // A short file can end while the decoder still holds its only picture; the null packet makes
    // it hand over what is left.
    avcodec_send_packet(dec, nullptr);
    got = avcodec_receive_frame(dec, frame) >= 0;
  }
  if (got) {
    *width = frame->width;
    *height = frame->height;
    out.resize(static_cast<size_t>(frame->width) * frame->height * 3);
    // Input and output have the same size, so this changes only the pixel format.
    SwsContext* sws = sws_getContext(frame->width, frame->height,
                                     static_cast<AVPixelFormat>(frame->format), frame->width,
                                     frame->height, AV_PIX_FMT_BGR24, SWS_POINT, nullptr, nullptr,
                                     nullptr);
    uint8_t* dst[4] = {out.data(), nullptr, nullptr, nullptr};
    // Rows are packed without padding: pixel (x, y) starts at byte (y * width + x) * 3.
    int dstStride[4] = {frame->width * 3, 0, 0, 0};
    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    sws_freeContext(sws);
  }
  av_frame_free(&frame);
  av_packet_free(&pkt);
  avcodec_free_context(&dec);
  avformat_close_input(&ctx);
  return out;
}

}  // namespace folica_test
