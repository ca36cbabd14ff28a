// Where the windows keep what they remember (the folder posted last, the Customers window's size
// and place): among the user's settings, in the program's one folder of settings, beside
// postsw.ini (on Linux ~/.config/postsw/postsw.conf).
#pragma once

/// Names the program's settings for every QSettings() of the windows, and takes over once what
/// a version before kept under the name "PostSW" (on Linux ~/.config/PostSW/postsw.conf), so that
/// the user loses nothing it remembered. Call it once the application exists, before a window.
void UseWindowSettings();
