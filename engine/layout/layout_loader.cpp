/*
 * Turns layout text into a widget tree or an animation timeline. Both routes parse the JSON, check
 * its head and build the tree; the timeline route needs the tree only to look up the targets of
 * its tracks and hands back the timeline alone. Errors travel as text: a helper returns its
 * message or leaves it in the build context, and the public functions place it in the result.
 * Exceptions thrown while parsing or building are caught and become such a message too.
 */
#include "engine/layout/layout_loader.h"

#include <exception>
#include <new>

#include "engine/action_timeline.h"
#include "engine/file_utils.h"
#include "engine/layout/layout_widgets.h"
#include "engine/node.h"
#include "engine/node_path.h"

namespace kavro::engine {

namespace {

using layout_detail::BuildContext;
using layout_detail::PropertyReader;
using nlohmann::json;

constexpr const char* kFormatName = "kavro-layout";
constexpr int kFormatVersion = 1;

// Reads and parses the file and checks its head; "" on success, else the message.
std::string ParseDocument(const std::string& text, const std::string& file, json& doc) {
    try {
        // Only a syntax error is caught here, for the sake of its precise message. Anything else,
        // such as running out of memory, goes up to the catch in the public function.
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        return file + ": malformed layout file: " + e.what();
    }
    if (!doc.is_object()) {
        return file + ": malformed layout file: the top level must be a JSON object";
    }
    auto format = doc.find("format");
    if (format == doc.end() || !format->is_string() || format->get<std::string>() != kFormatName) {
        return file + ": not a layout file: \"format\" must be \"" + kFormatName + "\"";
    }
    auto version = doc.find("version");
    // The type is tested before the value because get would also convert a fraction: a version
    // written as 1.0 is refused, although it equals 1.
    if (version == doc.end() || !version->is_number_integer() ||
        version->get<int64_t>() != kFormatVersion) {
        return file + ": unsupported layout version (this loader reads version " +
               std::to_string(kFormatVersion) + ")";
    }
    // A misspelled key must not pass unnoticed: "timelines" would otherwise load as a layout
    // without a timeline.
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (it.key() != "format" && it.key() != "version" && it.key() != "root" &&
            it.key() != "timeline") {
            return file + ": unknown top-level property \"" + it.key() + "\"";
        }
    }
    // Only presence is checked here; whether the value is an object is left to BuildNode.
    if (!doc.contains("root")) {
        return file + ": the layout has no \"root\" widget";
    }
    return "";
}

// Needs a document that passed ParseDocument: reading an absent key of a const json with [] is
// undefined. The root has depth 0, and its path is its own name or tag, or "[0]" when it has
// neither.
Node* BuildRoot(const json& doc, BuildContext& ctx) {
    const json& root = doc["root"];
    return layout_detail::BuildNode(root, layout_detail::PathSegment(root, 0), 0, ctx);
}

// Reads the frame number and the one value that the track's property calls for. Other value keys
// are never asked for, so an "opacity" inside a position track ends as an unknown property in the
// last step.
bool ReadKeyFrame(const json& spec, ActionTimeline::Property property, const std::string& where,
                  BuildContext& ctx, ActionTimeline::KeyFrame& out) {
    if (!spec.is_object()) {
        ctx.error = ctx.file + ": " + where + ": a key frame must be a JSON object";
        return false;
    }
    PropertyReader in(spec, where, ctx);
    // The reader leaves its output alone when the key is absent, so -1 survives and a missing
    // frame number is refused together with a negative one.
    int frame = -1;
    if (!in.Int("frame", frame)) {
        return false;
    }
    if (frame < 0) {
        return in.Fail("key frame needs \"frame\" (0 or more)");
    }
    out.frame = frame;
    bool ok = true;
    // Remembers which key the chosen case reads, for the presence check after the switch.
    const char* needed = "";
    switch (property) {
        case ActionTimeline::Property::kPosition:
            needed = "position";
            ok = in.FloatPair("position", out.position.x, out.position.y);
            break;
        case ActionTimeline::Property::kOpacity:
            needed = "opacity";
            ok = in.Float("opacity", out.opacity);
            break;
        case ActionTimeline::Property::kVisible:
            needed = "visible";
            ok = in.Bool("visible", out.visible);
            break;
        case ActionTimeline::Property::kPicture:
            needed = "picture";
            ok = in.Picture("picture", out.picture);
            break;
    }
    if (!ok) {
        return false;
    }
    // The typed readers accept an absent key. Without this check a key frame lacking its value
    // would silently keep the default of KeyFrame.
    if (!in.Has(needed)) {
        return in.Fail(std::string("key frame needs \"") + needed + "\"");
    }
    return in.NoUnknownKeys();
}

// One entry of "animations": a named frame range within the timeline's duration.
bool ReadAnimation(const json& a, size_t index, int duration, BuildContext& ctx,
                   ActionTimeline::AnimationInfo& info) {
    const std::string where = "timeline animation [" + std::to_string(index) + "]";
    if (!a.is_object()) {
        ctx.error = ctx.file + ": " + where + ": must be a JSON object";
        return false;
    }
    PropertyReader in(a, where, ctx);
    // With -1 as the start value a missing "start" or "end" fails the range check below: if only
    // "end" is missing, it is smaller than any valid start.
    info.startFrame = -1;
    info.endFrame = -1;
    if (!in.String("name", info.name) || !in.Int("start", info.startFrame) ||
        !in.Int("end", info.endFrame) || !in.NoUnknownKeys()) {
        return false;
    }
    // Both ends may touch the limits: with a duration of 60, the range 10 to 60 passes and 10 to
    // 61 does not. A range of a single frame is allowed.
    if (info.name.empty() || info.startFrame < 0 || info.endFrame < info.startFrame ||
        info.endFrame > duration) {
        in.Fail("needs a \"name\" and 0 <= \"start\" <= \"end\" <= duration");
        return false;
    }
    return true;
}

// The properties a track may animate, by their names in the layout files.
struct CTrackProperty {
    const char* name;
    ActionTimeline::Property property;
};
// A new entry also needs its case in ReadKeyFrame and its name in the message of ReadTrack, which
// lists the names by hand.
constexpr CTrackProperty kTrackProperties[] = {
    {"position", ActionTimeline::Property::kPosition},
    {"opacity", ActionTimeline::Property::kOpacity},
    {"visible", ActionTimeline::Property::kVisible},
    {"picture", ActionTimeline::Property::kPicture},
};

// One entry of "tracks": a property of the widget at a path below root, and its key frames.
bool ReadTrack(const json& t, size_t index, Node* root, BuildContext& ctx,
               ActionTimeline::Track& track) {
    std::string where = "timeline track [" + std::to_string(index) + "]";
    if (!t.is_object()) {
        ctx.error = ctx.file + ": " + where + ": must be a JSON object";
        return false;
    }
    PropertyReader in(t, where, ctx);
    std::string property;
    if (!in.String("target", track.target) || !in.String("property", property)) {
        return false;
    }
    where += " (target \"" + track.target + "\")";
    // A second reader over the same object, whose messages also name the target now that it is
    // known. It has read no keys itself, so the check for unknown keys below must stay with the
    // first reader.
    PropertyReader named(t, where, ctx);
    const CTrackProperty* known = nullptr;
    for (const CTrackProperty& entry : kTrackProperties) {
        if (property == entry.name) {
            known = &entry;
        }
    }
    if (known == nullptr) {
        return named.Fail("unknown property \"" + property +
                          "\"; expected \"position\", \"opacity\", \"visible\" or \"picture\"");
    }
    track.property = known->property;
    // Catches a path that leads nowhere at load time, while the file and the track can still be
    // named in the message.
    if (ResolveNodePath(root, track.target) == nullptr) {
        return named.Fail("no widget at the target path");
    }
    // Raw marks "frames" as read and so has to come before NoUnknownKeys, which would otherwise
    // report the list as unknown. Its shape is checked afterwards.
    const json* frames = in.Raw("frames");
    if (!in.NoUnknownKeys()) {
        return false;
    }
    if (frames == nullptr || !frames->is_array() || frames->empty()) {
        return named.Fail("\"frames\" must be a non-empty list");
    }
    // Key frames are kept in the order of the file. The first bad one ends the track, and its
    // message gives both the track and the index of the frame.
    for (size_t k = 0; k < frames->size(); ++k) {
        ActionTimeline::KeyFrame key;
        if (!ReadKeyFrame((*frames)[k], track.property,
                          where + " key frame [" + std::to_string(k) + "]", ctx, key)) {
            return false;
        }
        track.frames.push_back(std::move(key));
    }
    return true;
}

// The entries of a list property of the timeline, each read by read(entry, index).
template <typename Read>
bool ReadEach(PropertyReader& in, const json* list, const char* name, Read read) {
    // A list that is absent counts as an empty one.
    if (list == nullptr) {
        return true;
    }
    if (!list->is_array()) {
        return in.Fail(std::string("\"") + name + "\" must be a list");
    }
    for (size_t i = 0; i < list->size(); ++i) {
        if (!read((*list)[i], i)) {
            return false;
        }
    }
    return true;
}

// Gives nullptr only with a message in ctx.error. The timeline is created before the key is looked
// up, so that a file without "timeline" yields an empty one instead of a failure.
ActionTimeline* BuildTimeline(const json& doc, Node* root, BuildContext& ctx) {
    ActionTimeline* timeline = ActionTimeline::Create();
    if (timeline == nullptr) {
        ctx.error = ctx.file + ": out of memory";
        return nullptr;
    }
    auto it = doc.find("timeline");
    if (it == doc.end()) {
        return timeline;
    }
    const json& spec = *it;
    if (!spec.is_object()) {
        ctx.error = ctx.file + ": timeline: must be a JSON object";
        return nullptr;
    }
    PropertyReader in(spec, "timeline", ctx);
    // These values hold when the file leaves the keys out. With a duration of 0 the only range an
    // animation can have is 0 to 0.
    int duration = 0;
    float frameRate = 60.0f;
    if (!in.Int("duration", duration) || !in.Float("frameRate", frameRate)) {
        return nullptr;
    }
    if (duration < 0 || frameRate <= 0) {
        in.Fail("\"duration\" must be 0 or more and \"frameRate\" above 0");
        return nullptr;
    }
    timeline->SetDuration(duration);
    timeline->SetFrameRate(frameRate);
    // Both lists are fetched before the check for unknown keys and read after it, so a misspelled
    // key of the timeline is reported ahead of errors inside the lists.
    const json* animations = in.Raw("animations");
    const json* tracks = in.Raw("tracks");
    if (!in.NoUnknownKeys()) {
        return nullptr;
    }
    // The second list is not read once the first has failed. Each entry is filled as a local and
    // added only when it is complete, so the timeline never receives a half-read one.
    const bool read = ReadEach(in, animations, "animations",
                               [&](const json& a, size_t i) {
                                   ActionTimeline::AnimationInfo info;
                                   if (!ReadAnimation(a, i, duration, ctx, info)) {
                                       return false;
                                   }
                                   timeline->AddAnimationInfo(info);
                                   return true;
                               }) &&
                      ReadEach(in, tracks, "tracks", [&](const json& t, size_t i) {
                          ActionTimeline::Track track;
                          if (!ReadTrack(t, i, root, ctx, track)) {
                              return false;
                          }
                          timeline->AddTrack(std::move(track));
                          return true;
                      });
    return read ? timeline : nullptr;
}

// The message gives the resource name and the full path it stands for, which shows where the file
// was looked for. On failure text stays as it was.
std::string ReadFile(const std::string& file, std::string& text) {
    auto content = FileUtils::ReadResource(file);
    if (!content) {
        return file + ": cannot read the layout file (" + FileUtils::FullPathFor(file) + ")";
    }
    text = std::move(*content);
    return "";
}

}  // namespace

namespace {

// The message for an exception that escaped loading; called from inside a catch block. Nothing
// is thrown on to the caller.
std::string DescribeLoadFailure(const std::string& file, const char* what) {
    try {
        // Throws the exception being handled once more, so that one function can sort the types
        // for both callers. Outside a catch block this would end the program. bad_alloc has to be
        // tested before std::exception, its base class.
        throw;
    } catch (const std::bad_alloc&) {
        return file + ": out of memory while loading the " + what;
    } catch (const std::exception& e) {
        return file + ": the " + what + " could not be read: " + e.what();
    } catch (...) {
        return file + ": the " + what + " could not be read";
    }
}

}  // namespace

LayoutNodeResult LayoutLoader::CreateNodeFromText(const std::string& text,
                                                  const std::string& file) {
    LayoutNodeResult result;
    try {
        json doc;
        result.error = ParseDocument(text, file, doc);
        if (!result.error.empty()) {
            return result;
        }
        // The context takes the file name down to the messages and brings the error text back up.
        BuildContext ctx{file, ""};
        Node* root = BuildRoot(doc, ctx);
        if (root == nullptr) {
            // The fallback makes sure that a result without a root never comes with an empty
            // error.
            result.error = ctx.error.empty() ? file + ": the layout could not be built" : ctx.error;
            return result;
        }
        result.root = root;
    } catch (...) {
        // ok() looks at the pointer alone, so it must be null whenever an error is reported.
        result.root = nullptr;
        result.error = DescribeLoadFailure(file, "layout");
    }
    return result;
}

LayoutTimelineResult LayoutLoader::CreateTimelineFromText(const std::string& text,
                                                          const std::string& file) {
    LayoutTimelineResult result;
    try {
        json doc;
        result.error = ParseDocument(text, file, doc);
        if (!result.error.empty()) {
            return result;
        }
        // The tree is built too: the tracks are checked against it.
        BuildContext ctx{file, ""};
        // This tree is not handed to the caller. Any error in a widget makes the timeline fail as
        // well, even if no track touches that widget.
        Node* root = BuildRoot(doc, ctx);
        if (root == nullptr) {
            result.error = ctx.error;
            return result;
        }
        ActionTimeline* timeline = BuildTimeline(doc, root, ctx);
        if (timeline == nullptr) {
            result.error =
                ctx.error.empty() ? file + ": the timeline could not be built" : ctx.error;
            return result;
        }
        result.timeline = timeline;
    } catch (...) {
        result.timeline = nullptr;
        result.error = DescribeLoadFailure(file, "timeline");
    }
    return result;
}

// Adds only the reading of the resource. The same name then serves to label the messages, so
// errors read alike for files and for text in memory.
LayoutNodeResult LayoutLoader::CreateNode(const std::string& file) {
    LayoutNodeResult result;
    std::string text;
    result.error = ReadFile(file, text);
    if (!result.error.empty()) {
        return result;
    }
    return CreateNodeFromText(text, file);
}

LayoutTimelineResult LayoutLoader::CreateTimeline(const std::string& file) {
    LayoutTimelineResult result;
    std::string text;
    result.error = ReadFile(file, text);
    if (!result.error.empty()) {
        return result;
    }
    return CreateTimelineFromText(text, file);
}

}  // namespace kavro::engine
