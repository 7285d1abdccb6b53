/*
 * Plays key-framed property changes on nodes below one root. The Goto calls choose the frame, Step
 * converts the time added up since the start frame into a whole frame number, and ApplyFrame
 * writes each track's value for that frame. HoldFrame relies on the order that AddTrack sets up.
 * Without a target nothing is written, so a play requested earlier shows its frame when
 * StartWithTarget runs.
 */
#include "engine/action_timeline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/node.h"
#include "engine/node_path.h"
#include "engine/widgets/image_view.h"

namespace kavro::engine {

namespace {

// The last key frame at or before `frame`; nullptr when the first key frame lies later.
const ActionTimeline::KeyFrame* HoldFrame(const std::vector<ActionTimeline::KeyFrame>& frames,
                                          int frame) {
    const ActionTimeline::KeyFrame* found = nullptr;
    for (const auto& key : frames) {
        // The frames are sorted, so the search can end here. With keys at 0, 10 and 20, frame 15
        // gives the key at 10.
        if (key.frame > frame) {
            break;
        }
        found = &key;
    }
    return found;
}

}  // namespace

ActionTimeline* ActionTimeline::Create() {
    return CreateAutoreleased<ActionTimeline>();
}

std::optional<ActionTimeline::AnimationInfo> ActionTimeline::GetAnimationInfo(
    const std::string& name) const {
    for (const auto& info : m_animations) {
        if (info.name == name) {
            return info;
        }
    }
    return std::nullopt;
}

void ActionTimeline::AddTrack(Track track) {
    // Stable, so key frames with the same number keep their given order and HoldFrame picks the
    // last of them.
    std::stable_sort(track.frames.begin(), track.frames.end(),
                     [](const KeyFrame& a, const KeyFrame& b) { return a.frame < b.frame; });
    m_tracks.push_back(std::move(track));
}

bool ActionTimeline::Play(const std::string& name, bool loop) {
    const auto info = GetAnimationInfo(name);
    if (!info) {
        return false;
    }
    GotoFrameAndPlay(info->startFrame, info->endFrame, loop);
    return true;
}

void ActionTimeline::GotoFrameAndPlay(int startFrame, int endFrame, bool loop) {
    m_nStartFrame = std::max(0, startFrame);
    // Keeps the end at or after the start, so the length in Step is never negative; a range of 5
    // to 3 becomes 5 to 5.
    m_nEndFrame = std::max(m_nStartFrame, endFrame);
    m_bLoop = loop;
    m_bPlaying = true;
    m_fTime = 0.0f;
    m_nCurrentFrame = m_nStartFrame;
    ApplyFrame(m_nCurrentFrame);
}

void ActionTimeline::GotoFrameAndPause(int frame) {
    m_bPlaying = false;
    m_nCurrentFrame = std::max(0, frame);
    ApplyFrame(m_nCurrentFrame);
}

void ActionTimeline::StartWithTarget(Node* target) {
    Action::StartWithTarget(target);
    if (m_bPlaying) {
        ApplyFrame(m_nCurrentFrame);
    }
}

void ActionTimeline::Step(float dt) {
    if (!m_bPlaying) {
        return;
    }
    m_fTime += std::max(0.0f, dt);
    const int length = m_nEndFrame - m_nStartFrame;
    // The small addition keeps a sum that rounding left just under a frame boundary from showing
    // the previous frame.
    int offset = static_cast<int>(std::floor(m_fTime * m_fFrameRate + 1e-4f));
    if (offset > length) {
        if (m_bLoop && length > 0) {
            // Both ends belong to the loop, so it has length + 1 frames. For frames 0 to 9 at 60
            // per second, 0.2 s gives offset 12, which wraps to 2, and the time is cut to about
            // 0.033 s, keeping later steps in phase.
            offset %= (length + 1);
            m_fTime = std::fmod(m_fTime, static_cast<float>(length + 1) / m_fFrameRate);
        } else {
            offset = length;
            m_bPlaying = false;
        }
    }
    m_nCurrentFrame = m_nStartFrame + offset;
    ApplyFrame(m_nCurrentFrame);
}

void ActionTimeline::ApplyFrame(int frame) {
    Node* root = GetTarget();
    if (root == nullptr) {
        return;
    }
    for (const Track& track : m_tracks) {
        // Looked up on each call, so the timeline holds no pointer to a descendant that may since
        // have been destroyed.
        Node* node = ResolveNodePath(root, track.target);
        if (node == nullptr || track.frames.empty()) {
            continue;
        }
        const KeyFrame* hold = HoldFrame(track.frames, frame);
        // Before a track's first key frame the node keeps the value it has.
        if (hold == nullptr) {
            continue;
        }
        const KeyFrame* next =
            (hold + 1 < track.frames.data() + track.frames.size()) ? hold + 1 : nullptr;
        float t = 0.0f;
        if (next != nullptr && next->frame > hold->frame) {
            // Between keys at 10 and 20, frame 13 gives 0.3; an opacity going from 0 to 255 is
            // then 76.5, stored as 76.
            t = static_cast<float>(frame - hold->frame) /
                static_cast<float>(next->frame - hold->frame);
        }
        switch (track.property) {
            case Property::kPosition:
                node->SetPosition(next != nullptr
                                      ? hold->position + (next->position - hold->position) * t
                                      : hold->position);
                break;
            case Property::kOpacity: {
                const float value = next != nullptr
                                        ? hold->opacity + (next->opacity - hold->opacity) * t
                                        : hold->opacity;
                // Clamped first, because converting a float outside the range of uint8_t is
                // undefined.
                node->SetOpacity(static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f)));
                break;
            }
            case Property::kVisible:
                node->SetVisible(hold->visible);
                break;
            case Property::kPicture:
                // On a node that is not an ImageView the cast gives nullptr and the track has no
                // effect. LoadTexture is called for each applied frame, also while the same key
                // holds.
                if (auto* image = dynamic_cast<ImageView*>(node)) {
                    image->LoadTexture(hold->picture);
                }
                break;
        }
    }
}

}  // namespace kavro::engine
