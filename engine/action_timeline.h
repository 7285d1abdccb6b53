// The animation timeline of a layout file: key frames of named descendants of the layout root,
// and named animations (frame ranges). Made by LayoutLoader::CreateTimeline; run it on the
// layout root with RunAction, then Play an animation by name.
//
// Frames are counted at the timeline's frame rate (60 per second unless the layout says
// otherwise). Tracks: "position" (interpolated linearly between key frames), "opacity"
// (linear), "visible" and "picture" (each key frame holds until the next). A track whose target
// path does not resolve under the root is skipped. The timeline never finishes by itself (a
// non-looping play stops on its last frame); remove it with StopAction. UI thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/action.h"
#include "engine/geometry.h"

namespace kavro::engine {

class ActionTimeline : public Action {
  public:
    enum class Property { kPosition, kOpacity, kVisible, kPicture };

    struct KeyFrame {
        int frame = 0;
        Vec2 position;        // kPosition
        float opacity = 255;  // kOpacity
        bool visible = true;  // kVisible
        std::string picture;  // kPicture
    };
    struct Track {
        // Names from the root down, "/"-separated; a segment "#n" means the child with tag n.
        std::string target;
        Property property = Property::kPosition;
        std::vector<KeyFrame> frames;  // sorted by frame
    };
    struct AnimationInfo {
        std::string name;
        int startFrame = 0;
        int endFrame = 0;
    };

    static ActionTimeline* Create();

    void SetDuration(int frames) { m_nDuration = frames; }
    int GetDuration() const { return m_nDuration; }
    void SetFrameRate(float fps) { m_fFrameRate = fps > 0 ? fps : 60.0f; }
    float GetFrameRate() const { return m_fFrameRate; }
    void AddAnimationInfo(const AnimationInfo& info) { m_animations.push_back(info); }
    std::optional<AnimationInfo> GetAnimationInfo(const std::string& name) const;
    const std::vector<AnimationInfo>& GetAnimations() const { return m_animations; }
    void AddTrack(Track track);
    const std::vector<Track>& GetTracks() const { return m_tracks; }

    // Plays a named animation; false (and nothing changes) when the name is unknown.
    bool Play(const std::string& name, bool loop);
    void GotoFrameAndPlay(int startFrame, int endFrame, bool loop);
    // Shows one frame and stays there.
    void GotoFrameAndPause(int frame);
    void Pause() { m_bPlaying = false; }
    void Resume() { m_bPlaying = true; }
    bool IsPlaying() const { return m_bPlaying; }
    int GetCurrentFrame() const { return m_nCurrentFrame; }

    void StartWithTarget(Node* target) override;
    bool IsDone() const override { return false; }
    void Step(float dt) override;

  private:
    void ApplyFrame(int frame);

    int m_nDuration = 0;
    float m_fFrameRate = 60.0f;
    std::vector<AnimationInfo> m_animations;
    std::vector<Track> m_tracks;
    bool m_bPlaying = false;
    bool m_bLoop = false;
    int m_nStartFrame = 0;
    int m_nEndFrame = 0;
    int m_nCurrentFrame = 0;
    float m_fTime = 0.0f;  // seconds since m_nStartFrame
};

}  // namespace kavro::engine
