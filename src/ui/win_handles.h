// The Windows handle types the ui headers name, declared the way <windows.h>
// declares them, so that portable files including those headers never pull
// in the system header.
#pragma once

#ifdef _WIN32
struct HDC__;
struct HBITMAP__;
struct HFONT__;
struct HWND__;
typedef struct HDC__* HDC;
typedef struct HBITMAP__* HBITMAP;
typedef struct HFONT__* HFONT;
typedef struct HWND__* HWND;
#endif
