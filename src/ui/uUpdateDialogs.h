#pragma once
// The update check as the user meets it: the offer of a newer version, and the check on request
// (the palette, the settings window), which says what it found.

struct TUpdateInfo;

// Offers to open the download page of Info (only an http or https address is opened); true when the
// user ticked the box not to be offered this version again at start.
bool ShowUpdate(const TUpdateInfo& Info);
// Checks now and answers with the offer, a message that this version is the newest, or the failure.
void CheckForUpdateOnDemand();
