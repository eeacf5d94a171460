// An n x n x n voxel model pivoted at its centre: one full slab per grid column, its colours from the caller.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

// colour(x, y, z) gives the voxel's palette index; the result is the model's level-0 data.
template <typename Colour> std::vector<uint8_t> voxelCubeModel(int32_t n, Colour colour)
{
    std::vector<uint8_t> slabs;
    std::vector<int32_t> xoffsets;
    std::vector<int16_t> xyoffsets;
    int32_t headerSize = 4 * (n + 1) + 2 * n * (n + 1);
    for (int32_t x = 0; x < n; x++)
    {
        xoffsets.push_back(headerSize + (int32_t)slabs.size());
        int32_t columnStart = (int32_t)slabs.size();
        for (int32_t y = 0; y < n; y++)
        {
            xyoffsets.push_back((int16_t)(slabs.size() - columnStart));
            slabs.push_back(0);
            slabs.push_back((uint8_t)n);
            slabs.push_back(63);
            for (int32_t z = 0; z < n; z++)
                slabs.push_back(colour(x, y, z));
        }
        xyoffsets.push_back((int16_t)(slabs.size() - columnStart));
    }
    xoffsets.push_back(headerSize + (int32_t)slabs.size());
    int32_t header[6] = {n, n, n, n << 7, n << 7, n << 7};
    std::vector<uint8_t> model(24, 0);
    memcpy(model.data(), header, 24);
    for (int32_t v : xoffsets)
        model.insert(model.end(), (uint8_t *)&v, (uint8_t *)&v + 4);
    for (int16_t v : xyoffsets)
        model.insert(model.end(), (uint8_t *)&v, (uint8_t *)&v + 2);
    model.insert(model.end(), slabs.begin(), slabs.end());
    return model;
}
