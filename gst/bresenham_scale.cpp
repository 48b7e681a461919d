/*
 * Scales video frames plane by plane, with plans kept from one frame to the next. Negotiation ends
 * in setInfo, which finds the plane layout and makes the plans, or turns on passthrough when the
 * sizes match. Each buffer then goes through transform, which maps both frames, and
 * transformFrame, which checks every plane before running its plan. Properties may change while
 * video flows, so they are read and written under the object lock, and a new midFactor has the
 * plans remade at the next frame.
 */
#include <gst/video/gstvideofilter.h>
#include <gst/video/video.h>

#include "bresenham_scale.h"
#include "plane_layout.h"
#include "scaled_caps.h"
#include "bresenham_scaler.h"

GST_DEBUG_CATEGORY_STATIC(bresenham_scale_debug);
#define GST_CAT_DEFAULT bresenham_scale_debug

namespace {

constexpr float kDefaultMidFactor = 0.5f;
constexpr guint kDefaultThreads = 1;

// GObject property ids start at 1, so PROP_0 only holds the place of zero.
enum { PROP_0, PROP_MID_FACTOR, PROP_N_THREADS };

}  // namespace

struct _GstBresenhamScale {
  GstVideoFilter parent;
  // Properties, under the object lock.
  float midFactor;
  // Upper limit handed to the scaler for each frame; 0 asks for one thread per core.
  guint threads;
  // The negotiated shape, on the streaming thread: a plan per plane, made
  // for planMidFactor (remade when the property has changed since).
  FormatLayout layout;
  // Owned here. Slots without a plan are null, and a null first slot tells transform that there is
  // nothing to scale with.
  BresenhamScalerPlan* plans[GST_VIDEO_MAX_PLANES];
  float planMidFactor;
};

// Also defines gst_bresenham_scale_parent_class, through which transformMeta and finalize reach
// the base class.
G_DEFINE_TYPE(GstBresenhamScale, gst_bresenham_scale, GST_TYPE_VIDEO_FILTER)

namespace {

// Clearing each slot lets setInfo, makePlans, stop and finalize call this in any order without
// destroying a plan twice.
void freePlans(GstBresenhamScale* self) {
  for (BresenhamScalerPlan*& plan : self->plans) {
    bresenhamScalerPlanDestroy(plan);
    plan = nullptr;
  }
}

// One plan per plane of the negotiated formats, chroma planes at the sizes
// GstVideoInfo gives them.
bool makePlans(GstBresenhamScale* self, const GstVideoInfo* in, const GstVideoInfo* out,
               float midFactor) {
  freePlans(self);
  for (int p = 0; p < self->layout.planeCount; ++p) {
    const PlaneLayout& plane = self->layout.planes[p];
    // For I420 from 1920x1080 to 1280x720, plane 0 gets a plan from 1920x1080 to 1280x720, and
    // planes 1 and 2 get plans from 960x540 to 640x360.
    const int code = bresenhamScalerPlanCreate(
        &self->plans[p], GST_VIDEO_INFO_COMP_WIDTH(in, plane.component),
        GST_VIDEO_INFO_COMP_HEIGHT(in, plane.component),
        GST_VIDEO_INFO_COMP_WIDTH(out, plane.component),
        GST_VIDEO_INFO_COMP_HEIGHT(out, plane.component), plane.channels, plane.bytesPerSample,
        midFactor);
    if (code != BRESENHAM_SCALER_OK) {
      GST_ELEMENT_ERROR(self, CORE, NEGOTIATION,
                        ("Cannot scale %dx%d to %dx%d: %s", GST_VIDEO_INFO_WIDTH(in),
                         GST_VIDEO_INFO_HEIGHT(in), GST_VIDEO_INFO_WIDTH(out),
                         GST_VIDEO_INFO_HEIGHT(out), bresenhamScalerErrorText(code)),
                        ("plane %d", p));
      // Drops the plans already made for earlier planes, so that a half-filled set is never run:
      // transform sees the first slot null and refuses the buffer.
      freePlans(self);
      return false;
    }
  }
  // Recorded only once every plane has its plan, since transformFrame takes a match with this
  // value to mean that the plans are current.
  self->planMidFactor = midFactor;
  return true;
}

gboolean setInfo(GstVideoFilter* filter, GstCaps* incaps, GstVideoInfo* in, GstCaps* outcaps,
                 GstVideoInfo* out) {
  GstBresenhamScale* self = GST_BRESENHAM_SCALE(filter);
  // Done before any check, so that neither a refused negotiation nor passthrough keeps plans made
  // for the previous sizes.
  freePlans(self);
  const GstVideoFormat format = GST_VIDEO_INFO_FORMAT(in);
  // Only the size may change between input and output. The layout is filled in by this same test
  // and is what makePlans and transformFrame loop over.
  if (format != GST_VIDEO_INFO_FORMAT(out) || !formatLayoutOf(format, &self->layout)) {
    GST_ELEMENT_ERROR(self, CORE, NEGOTIATION,
                      ("Cannot scale %s to %s", gst_video_format_to_string(format),
                       gst_video_format_to_string(GST_VIDEO_INFO_FORMAT(out))),
                      ("caps %" GST_PTR_FORMAT " to %" GST_PTR_FORMAT, incaps, outcaps));
    return FALSE;
  }
  // Neighbouring rows of an interleaved frame belong to different fields, taken at different
  // times, and averaging a row with the next would mix them.
  if (GST_VIDEO_INFO_IS_INTERLACED(in) || GST_VIDEO_INFO_IS_INTERLACED(out)) {
    GST_ELEMENT_ERROR(self, CORE, NEGOTIATION, ("Cannot scale interlaced video"),
                      ("caps %" GST_PTR_FORMAT, incaps));
    return FALSE;
  }
  const bool sameSize = GST_VIDEO_INFO_WIDTH(in) == GST_VIDEO_INFO_WIDTH(out) &&
                        GST_VIDEO_INFO_HEIGHT(in) == GST_VIDEO_INFO_HEIGHT(out);
  // Set in both cases, because an earlier negotiation may have left passthrough on.
  gst_base_transform_set_passthrough(GST_BASE_TRANSFORM(filter), sameSize);
  if (sameSize) return TRUE;
  // The lock is held only for the copy: makePlans may post an element error, which takes this same
  // non-recursive lock.
  GST_OBJECT_LOCK(self);
  const float midFactor = self->midFactor;
  GST_OBJECT_UNLOCK(self);
  GST_DEBUG_OBJECT(self, "plans for %dx%d -> %dx%d %s, mid-factor %g", GST_VIDEO_INFO_WIDTH(in),
                   GST_VIDEO_INFO_HEIGHT(in), GST_VIDEO_INFO_WIDTH(out),
                   GST_VIDEO_INFO_HEIGHT(out), gst_video_format_to_string(format), midFactor);
  return makePlans(self, in, out, midFactor);
}

// Whether plane `p` of `frame`, rows of `rowBytes` at its stride, lies
// inside the memory mapped for it: a video meta's offsets and strides are
// the producer's word, checked here rather than trusted.
bool planeFits(const GstVideoFrame* frame, int p, int component) {
  // With a video meta each plane has a mapping of its own; without one the whole buffer is mapped
  // once, in the first entry.
  const GstMapInfo& map = frame->meta != nullptr ? frame->map[p] : frame->map[0];
  const auto* data = static_cast<const guint8*>(GST_VIDEO_FRAME_PLANE_DATA(frame, p));
  const gint stride = GST_VIDEO_FRAME_PLANE_STRIDE(frame, p);
  const gint64 height = GST_VIDEO_FRAME_COMP_HEIGHT(frame, component);
  const gint64 rowBytes = static_cast<gint64>(GST_VIDEO_FRAME_COMP_WIDTH(frame, component)) *
                          GST_VIDEO_FRAME_COMP_PSTRIDE(frame, component);
  // The stride test also turns away negative strides, so the sum below grows with the height and
  // its last row is the furthest.
  if (data < map.data || stride < rowBytes) return false;
  const gint64 start = data - map.data;
  // The last row needs only its pixels, not a full stride. With 1080 rows of 1920 bytes at stride
  // 2048 from offset 0, the plane needs 1079 x 2048 + 1920 = 2211712 bytes. The arithmetic is in
  // 64 bits, since large strides and heights could overflow an int.
  return start + (height - 1) * stride + rowBytes <= static_cast<gint64>(map.size);
}

// Each plane by its plan, on the negotiated frames.
GstFlowReturn transformFrame(GstVideoFilter* filter, GstVideoFrame* in, GstVideoFrame* out) {
  GstBresenhamScale* self = GST_BRESENHAM_SCALE(filter);
  GST_OBJECT_LOCK(self);
  // Both settings are copied once, so that all planes of a frame are scaled alike even if a
  // property changes meanwhile.
  const float midFactor = self->midFactor;
  const int threads = static_cast<int>(self->threads);
  GST_OBJECT_UNLOCK(self);
  // An exact comparison is enough, as planMidFactor is a copy of the property and not a computed
  // value. If remaking fails the plans are gone, and later buffers stop at the check in transform.
  // The thread count is no part of a plan and needs no such step.
  if (midFactor != self->planMidFactor && !makePlans(self, &filter->in_info, &filter->out_info, midFactor))
    return GST_FLOW_ERROR;
  for (int p = 0; p < self->layout.planeCount; ++p) {
    const int bytes = self->layout.planes[p].bytesPerSample;
    const gint srcStride = GST_VIDEO_FRAME_PLANE_STRIDE(in, p);
    const gint dstStride = GST_VIDEO_FRAME_PLANE_STRIDE(out, p);
    const void* src = GST_VIDEO_FRAME_PLANE_DATA(in, p);
    void* dst = GST_VIDEO_FRAME_PLANE_DATA(out, p);
    const int component = self->layout.planes[p].component;
    // Checked just before the plane is scaled, so a failure on a later plane leaves the earlier
    // ones already written to the output.
    if (!planeFits(in, p, component) || !planeFits(out, p, component)) {
      GST_ELEMENT_ERROR(self, STREAM, FAILED, ("Frame plane %d lies outside its memory", p),
                        ("strides %d and %d", srcStride, dstStride));
      return GST_FLOW_ERROR;
    }
    // 16-bit samples need whole samples between rows and aligned rows.
    if (srcStride % bytes != 0 || dstStride % bytes != 0 ||
        reinterpret_cast<guintptr>(src) % bytes != 0 || reinterpret_cast<guintptr>(dst) % bytes != 0) {
      GST_ELEMENT_ERROR(self, STREAM, FAILED, ("Frame plane %d is not aligned to its samples", p),
                        ("strides %d and %d", srcStride, dstStride));
      return GST_FLOW_ERROR;
    }
    // The plan takes strides in samples: 3840 bytes of 16-bit samples become 1920. The remainder
    // test above makes the division exact.
    const int code = bresenhamScalerPlanRunThreaded(self->plans[p], dst, dstStride / bytes, src,
                                                    srcStride / bytes, threads);
    if (code != BRESENHAM_SCALER_OK) {
      GST_ELEMENT_ERROR(self, STREAM, FAILED, ("Scaling failed: %s", bresenhamScalerErrorText(code)),
                        ("plane %d, strides %d and %d", p, srcStride, dstStride));
      return GST_FLOW_ERROR;
    }
  }
  return GST_FLOW_OK;
}

// The frames are mapped here rather than by GstVideoFilter, for a buffer
// that cannot be mapped to be an error rather than a dropped frame.
GstFlowReturn transform(GstBaseTransform* trans, GstBuffer* inbuf, GstBuffer* outbuf) {
  GstBresenhamScale* self = GST_BRESENHAM_SCALE(trans);
  GstVideoFilter* filter = GST_VIDEO_FILTER(trans);
  // The plans can be missing even after negotiation, when remaking them for a new midFactor has
  // failed.
  if (!filter->negotiated || self->plans[0] == nullptr) {
    GST_ELEMENT_ERROR(self, CORE, NOT_IMPLEMENTED, ("Not negotiated"), (nullptr));
    return GST_FLOW_NOT_NEGOTIATED;
  }
  GstVideoFrame in, out;
  if (!gst_video_frame_map(&in, &filter->in_info, inbuf, GST_MAP_READ)) {
    GST_ELEMENT_ERROR(self, STREAM, FAILED, ("Cannot map the input frame"),
                      ("%" GST_PTR_FORMAT, inbuf));
    return GST_FLOW_ERROR;
  }
  if (!gst_video_frame_map(&out, &filter->out_info, outbuf, GST_MAP_WRITE)) {
    // The input is already mapped at this point and must be released before leaving.
    gst_video_frame_unmap(&in);
    GST_ELEMENT_ERROR(self, STREAM, FAILED, ("Cannot map the output frame"),
                      ("%" GST_PTR_FORMAT, outbuf));
    return GST_FLOW_ERROR;
  }
  // The result is kept rather than returned at once, so that both frames are unmapped on failure
  // as well.
  const GstFlowReturn result = transformFrame(filter, &in, &out);
  gst_video_frame_unmap(&out);
  gst_video_frame_unmap(&in);
  return result;
}

// The direction is ignored, since the sizes open up in the same way whether the caps come from the
// sink or the source pad.
GstCaps* transformCaps(GstBaseTransform*, GstPadDirection, GstCaps* caps, GstCaps* filter) {
  return scaledCapsOf(caps, filter);
}

// Metas that only know the image's size are scaled with it; those about its
// colours or orientation are copied; the others as the base class decides.
gboolean transformMeta(GstBaseTransform* trans, GstBuffer* outbuf, GstMeta* meta, GstBuffer* inbuf) {
  const GstMetaInfo* info = meta->info;
  const gchar* const* tags = gst_meta_api_type_get_tags(info->api);
  // A meta without tags depends on nothing that scaling changes; TRUE asks the base class to copy
  // it.
  if (tags == nullptr) return TRUE;
  const gchar* const known[] = {GST_META_TAG_VIDEO_STR, GST_META_TAG_VIDEO_COLORSPACE_STR,
                                GST_META_TAG_VIDEO_ORIENTATION_STR, GST_META_TAG_VIDEO_SIZE_STR,
                                nullptr};
  // A single tag outside this list is enough to hand the whole meta to the base class.
  for (const gchar* const* tag = tags; *tag != nullptr; ++tag)
    if (!g_strv_contains(known, *tag))
      return GST_BASE_TRANSFORM_CLASS(gst_bresenham_scale_parent_class)
          ->transform_meta(trans, outbuf, meta, inbuf);
  if (gst_meta_api_type_has_tag(info->api, g_quark_from_static_string(GST_META_TAG_VIDEO_SIZE_STR))) {
    GstVideoFilter* filter = GST_VIDEO_FILTER(trans);
    // Carries both the old and the new size, from which the meta's own function works out how to
    // scale its values.
    GstVideoMetaTransform scale = {&filter->in_info, &filter->out_info};
    // A meta that depends on the size but has no transform function cannot be adapted, so the
    // answer is FALSE.
    return info->transform_func != nullptr &&
           info->transform_func(outbuf, meta, inbuf, gst_video_meta_transform_scale_get_quark(),
                                &scale);
  }
  return TRUE;
}

// Streaming has ended, so the plans can go without a lock; the next setInfo makes new ones.
gboolean stop(GstBaseTransform* trans) {
  freePlans(GST_BRESENHAM_SCALE(trans));
  return TRUE;
}

// Releases what is left if the element goes away without a stop, and does so before chaining up,
// after which the instance must not be touched.
void finalize(GObject* object) {
  freePlans(GST_BRESENHAM_SCALE(object));
  G_OBJECT_CLASS(gst_bresenham_scale_parent_class)->finalize(object);
}

// Only stores the value, which GObject has already fitted to the range of the param spec.
// transformFrame picks it up at the next frame, so no plan is touched from the caller's thread.
void setProperty(GObject* object, guint id, const GValue* value, GParamSpec* property) {
  GstBresenhamScale* self = GST_BRESENHAM_SCALE(object);
  GST_OBJECT_LOCK(self);
  switch (id) {
    case PROP_MID_FACTOR: self->midFactor = g_value_get_float(value); break;
    case PROP_N_THREADS: self->threads = g_value_get_uint(value); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, property); break;
  }
  GST_OBJECT_UNLOCK(self);
}

void getProperty(GObject* object, guint id, GValue* value, GParamSpec* property) {
  GstBresenhamScale* self = GST_BRESENHAM_SCALE(object);
  GST_OBJECT_LOCK(self);
  switch (id) {
    case PROP_MID_FACTOR: g_value_set_float(value, self->midFactor); break;
    case PROP_N_THREADS: g_value_set_uint(value, self->threads); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, property); break;
  }
  GST_OBJECT_UNLOCK(self);
}

}  // namespace

static void gst_bresenham_scale_class_init(GstBresenhamScaleClass* klass) {
  GObjectClass* objectClass = G_OBJECT_CLASS(klass);
  GstElementClass* elementClass = GST_ELEMENT_CLASS(klass);
  GstBaseTransformClass* transformClass = GST_BASE_TRANSFORM_CLASS(klass);
  GstVideoFilterClass* filterClass = GST_VIDEO_FILTER_CLASS(klass);
  GST_DEBUG_CATEGORY_INIT(bresenham_scale_debug, "bresenhamscale", 0,
                          "integer-only Bresenham video scaler");

  objectClass->set_property = setProperty;
  objectClass->get_property = getProperty;
  objectClass->finalize = finalize;
  // Changes while playing are allowed because transformFrame reads both properties again for each
  // frame.
  const auto flags = static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS |
                                              GST_PARAM_MUTABLE_PLAYING);
  g_object_class_install_property(
      objectClass, PROP_MID_FACTOR,
      g_param_spec_float("mid-factor", "Mid factor",
                         "How far past a source sample the cursor must lie for the mean of it "
                         "and the next one to be taken (1: never)",
                         0.5f, 1.0f, kDefaultMidFactor, flags));
  // The limit is G_MAXINT although the property is unsigned, so that the cast to int in
  // transformFrame keeps the value.
  g_object_class_install_property(
      objectClass, PROP_N_THREADS,
      g_param_spec_uint("n-threads", "Threads", "Maximum number of threads to use (0: one per core)",
                        0, G_MAXINT, kDefaultThreads, flags));

  // Both pads offer the same formats. Each template keeps its own reference to the caps, so the
  // one held here is dropped afterwards.
  GstCaps* caps = scalableFormatsCaps();
  gst_element_class_add_pad_template(elementClass,
                                     gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS, caps));
  gst_element_class_add_pad_template(elementClass,
                                     gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, caps));
  gst_caps_unref(caps);
  gst_element_class_set_static_metadata(
      elementClass, "Bresenham video scaler", "Filter/Converter/Video/Scaler",
      "Resizes video with the integer-only Bresenham scaler",
      "Bresenham scale comparison maintainers");

  transformClass->transform_caps = transformCaps;
  transformClass->fixate_caps = fixateScaledCaps;
  transformClass->transform_meta = transformMeta;
  // Replaces the mapping step of GstVideoFilter, whose handling of caps stays in place and calls
  // setInfo.
  transformClass->transform = transform;
  transformClass->stop = stop;
  filterClass->set_info = setInfo;
  filterClass->transform_frame = transformFrame;
}

// The slots must be null before the first freePlans, which would otherwise destroy stray pointers.
static void gst_bresenham_scale_init(GstBresenhamScale* self) {
  self->midFactor = kDefaultMidFactor;
  self->threads = kDefaultThreads;
  self->layout = FormatLayout{};
  for (BresenhamScalerPlan*& plan : self->plans) plan = nullptr;
  self->planMidFactor = kDefaultMidFactor;
}
