#pragma once
// The git state of a listed row; gsNone outside git working trees.

enum TGitState { gsNone, gsChanged, gsNew, gsConflict, gsDirty };
