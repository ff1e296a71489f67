// A page state image written field by field at its byte offsets (233,748 bytes),
// independently of the engine's own record.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct ImageCellFields {
    int32_t cell;        // the cell number listed
    int32_t srcSurface;  // -1: the cell is not re-created
    int32_t posX, posY;
    std::string script;  // its task's script, "" none
    int32_t offset;      // the task's byte offset from the code start, -1 none
};
struct ImageFrame {
    std::string name;
    int32_t offset;
};
struct StateImageFields {
    std::map<int32_t, int32_t> vars;
    std::vector<ImageCellFields> cells;
    std::map<int32_t, std::vector<ImageFrame>> stacks;  // stack -> frames, oldest first
    std::vector<uint32_t> history;
    int32_t currentPage = -1;
    uint32_t pageStartOffset = 0;
    uint32_t musicKey = 0, musicFormat = 0;
    std::string cursor;
    std::vector<std::pair<int32_t, int32_t>> events;  // slot 0 queue: index, turns left
};
std::vector<uint8_t> SUPstateImage(const StateImageFields& f);

// Little-endian words at byte offsets of an image.
void SUPput32(std::vector<uint8_t>& b, size_t offset, uint32_t v);
uint32_t SUPget32(const std::vector<uint8_t>& b, size_t offset);
