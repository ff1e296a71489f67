// The FFmpeg libraries, opened when the first movie or picture converter needs them:
// a game that plays no movie never loads them, and start-up does not pay for their
// symbols. Only the movie layer includes this header.
#pragma once
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

// X(library, function) for every FFmpeg call the movie layer makes.
#define MV_FFMPEG_CALLS(X)                                                                                   \
    X(avutil, av_channel_layout_compare)                                                                     \
    X(avutil, av_channel_layout_copy)                                                                        \
    X(avutil, av_channel_layout_uninit)                                                                      \
    X(avutil, av_dict_free)                                                                                  \
    X(avutil, av_dict_set)                                                                                   \
    X(avutil, av_frame_alloc)                                                                                \
    X(avutil, av_frame_free)                                                                                 \
    X(avutil, av_frame_move_ref)                                                                             \
    X(avutil, av_frame_unref)                                                                                \
    X(avutil, av_free)                                                                                       \
    X(avutil, av_freep)                                                                                      \
    X(avutil, av_log_set_level)                                                                              \
    X(avutil, av_malloc)                                                                                     \
    X(avutil, av_rescale_q)                                                                                  \
    X(avcodec, av_packet_alloc)                                                                              \
    X(avcodec, av_packet_free)                                                                               \
    X(avcodec, avcodec_alloc_context3)                                                                       \
    X(avcodec, avcodec_find_decoder)                                                                         \
    X(avcodec, avcodec_flush_buffers)                                                                        \
    X(avcodec, avcodec_free_context)                                                                         \
    X(avcodec, avcodec_open2)                                                                                \
    X(avcodec, avcodec_parameters_to_context)                                                                \
    X(avcodec, avcodec_receive_frame)                                                                        \
    X(avcodec, avcodec_send_packet)                                                                          \
    X(avformat, av_find_best_stream)                                                                         \
    X(avformat, av_read_frame)                                                                               \
    X(avformat, av_seek_frame)                                                                               \
    X(avformat, avformat_alloc_context)                                                                      \
    X(avformat, avformat_close_input)                                                                        \
    X(avformat, avformat_find_stream_info)                                                                   \
    X(avformat, avformat_open_input)                                                                         \
    X(avformat, avio_alloc_context)                                                                          \
    X(avformat, avio_context_free)                                                                           \
    X(swresample, swr_alloc_set_opts2)                                                                       \
    X(swresample, swr_convert)                                                                               \
    X(swresample, swr_free)                                                                                  \
    X(swresample, swr_get_out_samples)                                                                       \
    X(swresample, swr_init)                                                                                  \
    X(swscale, sws_freeContext)                                                                              \
    X(swscale, sws_getContext)                                                                               \
    X(swscale, sws_scale)

// A table of function pointers whose members bear the names of the FFmpeg functions, so a call
// reads as usual with a pointer in front, as in ff->av_malloc(65536). The one instance, g_calls in
// fflib.cpp, has static storage, so its members are null until load() fills them. load() stops at
// the first symbol it cannot find, which leaves the table partly filled; MVffmpegLoad then returns
// null instead of its address, so a caller holding a non-null pointer can use every member without
// checking it. The library handles are not closed after loading, which keeps the pointers valid.
struct MVffmpeg {
// The type comes from the header's own declaration, so a call with the wrong arguments fails to
// compile just as a direct call would. The operand of decltype is not evaluated: naming the
// function here needs no symbol at link time, which lets the program start without the libraries.
// The leading :: picks the global function, since the member being declared has the same name. The
// lib argument is unused here; it matters in load(), where it selects the handle passed to dlsym.
#define MV_FFMPEG_MEMBER(lib, name) decltype(&::name) name;
    // Expands to one pointer per list entry: X(avutil, av_malloc) becomes decltype(&::av_malloc)
    // av_malloc, a pointer taking a size_t and returning void*. load() expands the same list to
    // look the symbols up, so members and lookups cannot drift apart. To use another FFmpeg
    // function, add it to the list under one of the five libraries that have a g_ object in
    // fflib.cpp, and include the header that declares it. Each entry is also a requirement: if its
    // symbol is not found, the whole load fails, not just that call.
    MV_FFMPEG_CALLS(MV_FFMPEG_MEMBER)
#undef MV_FFMPEG_MEMBER
};

// The calls, the libraries opened on the first use; null when any library or call is
// missing (movies then do not open). Later calls give the same answer.
const MVffmpeg* MVffmpegLoad();
