/*
 * Converts PCM chunks to the encoder's sample format and rate, queues them in a FIFO and cuts the
 * queue into codec-sized frames. Markers record the output sample at which each chunk began, and
 * frame timestamps are worked out from them. Packets leave through the callback during encodeAudio
 * and flush, on the calling thread. The methods share this state without a lock, so calls must
 * come one at a time. After flush the codec accepts no more audio until initialize is called
 * again.
 */
#include "record/ffmpeg_audio_encoder.h"

#include "record/bitstream.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace folica {

namespace {

// A null list means the encoder states no limits. The outer loop runs over the preferences, so
// this order wins over the encoder's own; without a match its first format is taken.
AVSampleFormat pickSampleFormat(const AVCodec* codec) {
  if (!codec->sample_fmts) return AV_SAMPLE_FMT_FLTP;
  static const AVSampleFormat kPreferred[] = {AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_FLT,
                                              AV_SAMPLE_FMT_S16P, AV_SAMPLE_FMT_S16};
  for (AVSampleFormat want : kPreferred)
    for (const AVSampleFormat* p = codec->sample_fmts; *p != AV_SAMPLE_FMT_NONE; ++p)
      if (*p == want) return want;
  return codec->sample_fmts[0];
}

// Keeps the wanted rate if listed, else prefers 48000, else the highest. For 44100 a list of
// 48000, 24000 gives 48000, and a list of 24000, 16000 gives 24000.
int pickSampleRate(const AVCodec* codec, int wanted) {
  if (!codec->supported_samplerates) return wanted;
  int largest = 0;
  bool has48k = false;
  for (const int* r = codec->supported_samplerates; *r != 0; ++r) {
    if (*r == wanted) return wanted;
    has48k = has48k || *r == 48000;
    largest = std::max(largest, *r);
  }
  return has48k ? 48000 : (largest > 0 ? largest : wanted);
}

}  // namespace

FFmpegAudioEncoder::FFmpegAudioEncoder() = default;
FFmpegAudioEncoder::~FFmpegAudioEncoder() { uninitialize(); }

// Values other than 1 and 2 fall back to 0, AAC, so the result can differ from the configured
// codec.
folica_audio_codec FFmpegAudioEncoder::codecToOpen(folica_audio_codec configured) const {
  return (configured == 1 || configured == 2) ? configured : 0;
}

const char* FFmpegAudioEncoder::getCodecName() {
  if (context_ && context_->codec) return context_->codec->name;
  return "aac";
}

int FFmpegAudioEncoder::frameSize() const { return context_ ? context_->frame_size : 0; }

// The FIFO counts samples at the output rate, so they are scaled back to input bytes. With 24000
// Hz stereo input and 48000 Hz output, 480 queued samples are 240 input samples, or 960 bytes.
int FFmpegAudioEncoder::stagedBytes() const {
  if (!fifo_) return 0;
  const int64_t samples = av_audio_fifo_size(fifo_);
  return static_cast<int>(samples * sampleRate_ / std::max(1, outputRate_)) * channels_ * 2;
}

int FFmpegAudioEncoder::initialize(const folica_audio_config& config) {
  // Checked before uninitialize, so a rejected configuration leaves a working encoder as it was.
  if (config.sample_rate <= 0 || (config.channels != 1 && config.channels != 2) ||
      config.bitrate <= 0 || config.bits_per_sample != 16)
    return -203;
  uninitialize();
  sampleRate_ = outputRate_ = config.sample_rate;
  channels_ = config.channels;
  bitsPerSample_ = 16;
  bitrate_ = config.bitrate;
  codec_ = config.codec;
  nextPts_ = 0;
  lastFramePts_ = -1;
  writtenSamples_ = readSamples_ = 0;
  markers_.clear();
  partial_.clear();
  extraData_.clear();

  producedCodec_ = codecToOpen(config.codec);
  const AVCodecID id = producedCodec_ == 1   ? AV_CODEC_ID_MP3
                       : producedCodec_ == 2 ? AV_CODEC_ID_OPUS
                                             : AV_CODEC_ID_AAC;
  const AVCodec* encoder = avcodec_find_encoder(id);
  if (!encoder) return -204;
  context_ = avcodec_alloc_context3(encoder);
  if (!context_) return -204;
  // From here outputRate_ may differ from the input rate. getSampleRate returns it, and it is the
  // rate to declare for the muxer's stream.
  outputRate_ = pickSampleRate(encoder, sampleRate_);
  context_->sample_rate = outputRate_;
  // The configured bitrate is in kbit/s: 192 becomes 192000 bit/s.
  context_->bit_rate = static_cast<int64_t>(bitrate_) * 1000;
  AVChannelLayout layout;
  av_channel_layout_default(&layout, channels_);
  if (av_channel_layout_copy(&context_->ch_layout, &layout) < 0) {
    uninitialize();
    return -204;
  }
  context_->sample_fmt = pickSampleFormat(encoder);
  // One tick is one output sample, so frame timestamps can be counted in samples.
  context_->time_base = AVRational{1, outputRate_};
  if (avcodec_open2(context_, encoder, nullptr) < 0) {
    avcodec_free_context(&context_);
    return -204;
  }
  if (context_->extradata && context_->extradata_size > 0)
    extraData_.assign(context_->extradata, context_->extradata + context_->extradata_size);
  // Zero means the encoder takes frames of any size. sendFrames needs a positive size, or its loop
  // would never end.
  if (context_->frame_size <= 0) context_->frame_size = 1024;

  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  bool ok = frame_ && packet_;
  if (ok) {
    // Format, sample count and layout must be set before av_frame_get_buffer, which sizes the
    // buffer from them.
    frame_->format = context_->sample_fmt;
    frame_->nb_samples = context_->frame_size;
    ok = av_channel_layout_copy(&frame_->ch_layout, &context_->ch_layout) >= 0 &&
         av_frame_get_buffer(frame_, 0) >= 0;
  }
  if (ok) {
    ok = swr_alloc_set_opts2(&resampler_, &context_->ch_layout, context_->sample_fmt, outputRate_,
                             &layout, AV_SAMPLE_FMT_S16, sampleRate_, 0, nullptr) >= 0 &&
         resampler_ && swr_init(resampler_) >= 0;
  }
  if (ok) {
    // Room for two frames is only a start; av_audio_fifo_write enlarges the FIFO when needed.
    fifo_ = av_audio_fifo_alloc(context_->sample_fmt, channels_, context_->frame_size * 2);
    ok = fifo_ != nullptr;
  }
  if (!ok) {
    uninitialize();
    return -204;
  }
  return 0;
}

// Works on a partly built encoder and may be called repeatedly, because the free functions accept
// null and reset the pointers; only fifo_ needs that by hand. The callback and the settings
// remain.
void FFmpegAudioEncoder::uninitialize() {
  swr_free(&resampler_);
  if (fifo_) av_audio_fifo_free(fifo_);
  fifo_ = nullptr;
  av_packet_free(&packet_);
  av_frame_free(&frame_);
  avcodec_free_context(&context_);
  extraData_.clear();
  markers_.clear();
  partial_.clear();
}

// Markers are in ascending order, so the last one at or before the sample wins. At 48000 Hz with a
// marker of sample 4800 at 100000 us, sample 5280 lies 480 samples later and gets 110000 us.
int64_t FFmpegAudioEncoder::timestampOfSample(int64_t sample) const {
  const Marker* found = nullptr;
  for (const auto& m : markers_)
    if (m.firstSample <= sample) found = &m;
  if (!found) return 0;
  return found->ptsUs + (sample - found->firstSample) * 1000000 / outputRate_;
}

int FFmpegAudioEncoder::encodeAudio(const uint8_t* pcm, int bytes, int64_t ptsUs) {
  if (!context_ || bytes <= 0 || !pcm || !frame_) return -1;
  // A call may end inside a sample frame; those bytes wait for the next
  // call instead of being lost.
  const int frameBytes = channels_ * 2;
  std::vector<uint8_t> joined;
  if (!partial_.empty()) {
    joined.reserve(partial_.size() + static_cast<size_t>(bytes));
    joined.assign(partial_.begin(), partial_.end());
    joined.insert(joined.end(), pcm, pcm + bytes);
    partial_.clear();
    // pcm now points into joined, which is declared outside this block so that it lives until the
    // conversion is done.
    pcm = joined.data();
    bytes = static_cast<int>(joined.size());
  }
  const int inSamples = bytes / frameBytes;
  // Done before the early return so that even a tiny chunk is kept. In stereo, 10 bytes give two
  // 4-byte frames and leave 2 bytes.
  partial_.assign(pcm + static_cast<size_t>(inSamples) * frameBytes, pcm + bytes);
  if (inSamples <= 0) return 0;
  const int capacity = swr_get_out_samples(resampler_, inSamples);
  if (capacity < 0) return -208;
  uint8_t** planes = nullptr;
  if (av_samples_alloc_array_and_samples(&planes, nullptr, channels_, std::max(1, capacity),
                                         context_->sample_fmt, 0) < 0)
    return -208;
  const uint8_t* in[1] = {pcm};
  const int converted = swr_convert(resampler_, planes, capacity, in, inSamples);
  int result = 0;
  if (converted < 0) {
    result = -208;
  } else if (converted > 0) {
    // Recorded before writtenSamples_ advances, so the marker names this chunk's first sample. No
    // marker is added when the resampler returned nothing.
    markers_.push_back({writtenSamples_, ptsUs});
    if (av_audio_fifo_write(fifo_, reinterpret_cast<void**>(planes), converted) < converted)
      result = -208;
    writtenSamples_ += converted;
  }
  // planes[0] owns the sample memory of all channels and planes the pointer array. Both go before
  // the result is checked, so an error does not leak them.
  av_freep(&planes[0]);
  av_freep(&planes);
  if (result != 0) return result;
  return sendFrames(false);
}

int FFmpegAudioEncoder::sendFrames(bool padLast) {
  const int frameSize = context_->frame_size;
  while (av_audio_fifo_size(fifo_) >= frameSize || (padLast && av_audio_fifo_size(fifo_) > 0)) {
    // The codec may still hold a reference to the previous contents; this gives the frame a buffer
    // of its own before it is overwritten.
    if (av_frame_make_writable(frame_) < 0) return -208;
    const int available = std::min(av_audio_fifo_size(fifo_), frameSize);
    const int64_t firstSample = readSamples_;
    if (av_audio_fifo_read(fifo_, reinterpret_cast<void**>(frame_->data), available) < available)
      return -208;
    // Reached only when padLast is set: 476 remaining samples in a 1024-sample frame are followed
    // by 548 of silence.
    if (available < frameSize)
      av_samples_set_silence(frame_->data, available, frameSize - available, channels_,
                             context_->sample_fmt);
    readSamples_ += available;
    frame_->nb_samples = frameSize;
    int64_t pts =
        av_rescale_q(timestampOfSample(firstSample), AVRational{1, 1000000}, context_->time_base);
    // A frame never starts before the previous one ends. With nextPts_ at 1024, a computed 1000 is
    // raised to 1024, while 2048 stays and leaves a gap.
    pts = std::max(pts, nextPts_);
    nextPts_ = pts + frameSize;
    frame_->pts = pts;
    lastFramePts_ = pts;
    while (markers_.size() > 1 && markers_[1].firstSample <= readSamples_) markers_.pop_front();
    if (avcodec_send_frame(context_, frame_) < 0) return -208;
    // Collecting packets after each frame keeps the codec ready to accept the next one.
    const int ret = drain();
    if (ret != 0) return ret;
  }
  return 0;
}

int FFmpegAudioEncoder::drain() {
  while (true) {
    const int ret = avcodec_receive_packet(context_, packet_);
    // EAGAIN means the codec wants more input and EOF that it is fully flushed; both are normal
    // ends.
    if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return 0;
    if (ret < 0) return -208;
    processEncodedPacket(packet_);
    av_packet_unref(packet_);
  }
}

// The order matters: the resampler's tail enters the FIFO first, then the padded last frame is
// sent, and only then is the codec told that the input has ended.
int FFmpegAudioEncoder::flush() {
  if (!context_) return 0;
  // Samples the resampler still holds (only when it converts the rate).
  if (resampler_ && sampleRate_ != outputRate_) {
    const int capacity = swr_get_out_samples(resampler_, 0);
    if (capacity > 0) {
      uint8_t** planes = nullptr;
      if (av_samples_alloc_array_and_samples(&planes, nullptr, channels_, capacity,
                                             context_->sample_fmt, 0) >= 0) {
        const int n = swr_convert(resampler_, planes, capacity, nullptr, 0);
        if (n > 0) {
          if (markers_.empty()) markers_.push_back({writtenSamples_, 0});
          av_audio_fifo_write(fifo_, reinterpret_cast<void**>(planes), n);
          writtenSamples_ += n;
        }
        av_freep(&planes[0]);
        av_freep(&planes);
      }
    }
  }
  const int padded = sendFrames(true);
  if (padded != 0) return padded;
  // A null frame starts draining. EOF means this was already done, so a repeated flush succeeds.
  const int ret = avcodec_send_frame(context_, nullptr);
  if (ret < 0 && ret != AVERROR_EOF) return -208;
  return drain();
}

void FFmpegAudioEncoder::processEncodedPacket(AVPacket* packet) {
  if (!packet || !callback_ || packet->size <= 0) return;
  EncodedPacket out;
  out.data.assign(packet->data, packet->data + packet->size);
  out.pts = av_rescale_q(packet->pts, context_->time_base, AVRational{1, 1000000});
  out.dts = out.pts;
  out.keyFrame = true;
  out.video = false;
  callback_(out);
}

// Rebuilt in config_ on each call from the output rate and channels. Empty until an encoder with
// extradata is open.
const std::vector<uint8_t>& NativeAacEncoder::getExtraData() {
  const auto& opened = FFmpegAudioEncoder::getExtraData();
  if (opened.empty()) {
    config_.clear();
  } else {
    config_ = aacAudioSpecificConfig(getSampleRate(), getChannels());
  }
  return config_;
}

}  // namespace folica
