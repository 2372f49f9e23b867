// Resource and command identifiers of iffview, shared by its resource script, its code and
// the tests that drive it as a user would.
#pragma once

#define IDR_VIEWER_MENU 100
#define IDR_VIEWER_KEYS 101
#define IDI_VIEWER 102

#define ID_FILE_OPEN 1001
#define ID_FILE_EXIT 1002
#define ID_FILE_PROPERTIES 1003
#define ID_VIEW_FIT 1101
#define ID_VIEW_ACTUAL 1102
#define ID_VIEW_DOUBLE 1103
#define ID_VIEW_SQUARE 1104
#define ID_VIEW_PLAY 1105
#define ID_VIEW_NEXT_FRAME 1106
#define ID_VIEW_PREVIOUS_FRAME 1107
#define ID_VIEW_FIRST_FRAME 1108
#define ID_VIEW_CYCLE 1109
#define ID_HELP_ABOUT 1201
#define ID_HELP_VIEWER 1202
#define ID_DECODE_CANCEL 1301

// The viewer's window class, its view's and its text windows', and the parts of its status bar.
#define VIEWER_CLASS L"QuorvaneViewer"
#define VIEW_CLASS L"QuorvaneView"
#define TEXT_WINDOW_CLASS L"QuorvaneText"
#define STATUS_PART_PICTURE 0
#define STATUS_PART_ZOOM 1
#define STATUS_PART_STATE 2
#define STATUS_PART_PROGRESS 3
