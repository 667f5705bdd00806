#pragma once

// One queued piece of segmentation work: a one-shot segmentation, a session's start, one tracking
// step, a session's end or the release of the cached model. Kinds use only their own fields.

#include "Sam3CppTypes.h"

enum class ESam3JobKind : uint8
{
    Segment = 0,
    BeginSession = 1,
    PropagateFrame = 2,
    EndSession = 3,
    UnloadModel = 4,
};

struct FSam3Job
{
    ESam3JobKind Kind = ESam3JobKind::Segment;
    /** Segment, BeginSession and PropagateFrame. */
    FImage Image;
    FSam3SegmentRequest Request;
    FSam3SegmentCompletion OnSegmented;
    /** BeginSession, PropagateFrame and EndSession. */
    int32 SessionId = -1;
    FSam3SessionParams SessionParams;
    FBox2f SessionBox;
    FSam3BeginSessionCompletion OnBegun;
    FSam3SegmentCompletion OnFrame;
};

/** Posts the job's failure to its caller on the game thread, once; jobs without a completion post
    nothing. */
void PostJobFailure(FSam3Job& Job);
