// The region and brush calls of regions.h on the system's GDI objects.
//
// GDI does the work; what is kept here is only the set of objects made
// through these calls and not yet deleted. It lets DeleteObject refuse what
// is not ours (the backend's own bitmaps and fonts, a handle deleted
// before), and lets tests count what is alive.
//
// The contract of regions.h holds on this build too, so the logic sees the
// same calls everywhere (the region cases of tests/win32 compare the two).
// Where GDI does more or checks less, it is held to it here:
//  - ExtCreateRegion checks the block as Windows does (header size exactly
//    32, type RDH_RECTANGLES, as many bytes as the rectangles announced);
//    Wine's GDI checks none of that and reads past a short block. Only the
//    identity transform is taken.
//  - OffsetRgn refuses a move out of the 32-bit range, where Wine's GDI
//    wraps the region round to the far side;
//  - CombineRgn knows AND and OR only (GDI's XOR, DIFF and COPY are ERROR);
//  - CreateBrushIndirect makes solid brushes only.
#include "platform/win32/windows_api.h"

#include "platform/regions.h"

#include <climits>
#include <cstring>
#include <unordered_set>

#include "platform/win32/gdi_objects.h"

namespace platform {
namespace {

struct LiveObjects {
  std::unordered_set<HGDIOBJ> regions;
  std::unordered_set<HGDIOBJ> brushes;
};

LiveObjects& Live() {
  static LiveObjects live;
  return live;
}

uint32_t Number(void* handle) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)); }

HRGN Keep(::HRGN region) {
  if (region == nullptr) return 0;
  Live().regions.insert(Number(region));
  return Number(region);
}

bool Ours(HRGN region) { return Live().regions.count(region) != 0; }

bool IsIdentity(const XFORM& x) {
  return x.eM11 == 1 && x.eM12 == 0 && x.eM21 == 0 && x.eM22 == 1 && x.eDx == 0 && x.eDy == 0;
}

bool FitsIn32Bits(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

constexpr uint32_t kHeaderBytes = sizeof(RGNDATAHEADER);
static_assert(kHeaderBytes == 32, "the region blocks of the catalogue use the 32-byte header");
static_assert(sizeof(Rect) == sizeof(RECT), "rectangles cross as they are");

}  // namespace

namespace win32 {

bool IsOurRegion(platform::HRGN region) { return Ours(region); }

std::vector<Rect> RegionRects(::HRGN region) {
  DWORD bytes = ::GetRegionData(region, 0, nullptr);
  if (bytes < kHeaderBytes) return {};
  std::vector<unsigned char> block(bytes);
  auto* data = reinterpret_cast<RGNDATA*>(block.data());
  if (::GetRegionData(region, bytes, data) == 0) return {};
  std::vector<Rect> rects(data->rdh.nCount);
  if (!rects.empty()) std::memcpy(rects.data(), data->Buffer, rects.size() * sizeof(Rect));
  return rects;
}

}  // namespace win32

using win32::GdiBrush;
using win32::GdiRegion;

HRGN ExtCreateRegion(const XFORM* xform, uint32_t bytes, const void* data) {
  if (data == nullptr || bytes < kHeaderBytes) return 0;
  if (xform && !IsIdentity(*xform)) return 0;
  RGNDATAHEADER header;
  std::memcpy(&header, data, sizeof header);
  if (header.dwSize != kHeaderBytes || header.iType != RDH_RECTANGLES) return 0;
  const auto count = static_cast<int32_t>(header.nCount);
  if (count < 0 || bytes < kHeaderBytes + uint64_t{sizeof(RECT)} * static_cast<uint32_t>(count))
    return 0;
  return Keep(::ExtCreateRegion(nullptr, bytes, static_cast<const RGNDATA*>(data)));
}

HRGN CreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return Keep(::CreateRectRgn(left, top, right, bottom));
}

int OffsetRgn(HRGN region, int32_t dx, int32_t dy) {
  RECT box;
  int kind = ::GetRgnBox(GdiRegion(region), &box);
  if (kind == ERROR) return ERROR;
  if (kind != NULLREGION &&
      !(FitsIn32Bits(int64_t{box.left} + dx) && FitsIn32Bits(int64_t{box.right} + dx) &&
        FitsIn32Bits(int64_t{box.top} + dy) && FitsIn32Bits(int64_t{box.bottom} + dy)))
    return ERROR;
  return ::OffsetRgn(GdiRegion(region), dx, dy);
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
  if (mode != RGN_AND && mode != RGN_OR) return ERROR;
  return ::CombineRgn(GdiRegion(dest), GdiRegion(src1), GdiRegion(src2), mode);
}

// GDI's handles are the system's: the new one gets a copy.
HRGN RenewRgnHandle(HRGN region) {
  if (!Ours(region)) return 0;
  HRGN renewed = Keep(::CreateRectRgn(0, 0, 0, 0));
  if (renewed == 0) return 0;
  if (::CombineRgn(GdiRegion(renewed), GdiRegion(region), nullptr, RGN_COPY) == ERROR) {
    DeleteObject(renewed);
    return 0;
  }
  DeleteObject(region);
  return renewed;
}

int GetRgnBox(HRGN region, Rect* box) {
  if (box == nullptr) return ERROR;
  RECT bound;
  int kind = ::GetRgnBox(GdiRegion(region), &bound);
  if (kind != ERROR) *box = {bound.left, bound.top, bound.right, bound.bottom};
  return kind;
}

std::vector<Rect> GetRegionRects(HRGN region) { return win32::RegionRects(GdiRegion(region)); }

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (brush == nullptr || brush->lbStyle != BS_SOLID) return 0;
  ::LOGBRUSH solid{BS_SOLID, brush->lbColor, 0};
  ::HBRUSH made = ::CreateBrushIndirect(&solid);
  if (made == nullptr) return 0;
  Live().brushes.insert(Number(made));
  return Number(made);
}

bool GetBrushColor(HBRUSH brush, COLORREF* color) {
  if (color == nullptr || Live().brushes.count(brush) == 0) return false;
  ::LOGBRUSH description;
  if (::GetObjectW(GdiBrush(brush), sizeof description, &description) != sizeof description)
    return false;
  *color = description.lbColor;
  return true;
}

bool DeleteObject(HGDIOBJ object) {
  LiveObjects& live = Live();
  if (live.regions.erase(object) == 0 && live.brushes.erase(object) == 0) return false;
  return ::DeleteObject(reinterpret_cast<::HGDIOBJ>(static_cast<uintptr_t>(object))) != 0;
}

size_t LiveRegionCount() { return Live().regions.size(); }
size_t LiveBrushCount() { return Live().brushes.size(); }

}  // namespace platform
