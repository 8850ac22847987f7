#pragma once
// The git state of a listed row; gsNone outside git working trees. gsNew is staged as added,
// gsUntracked not known to git at all.

enum TGitState { gsNone, gsChanged, gsNew, gsConflict, gsDirty, gsUntracked };
