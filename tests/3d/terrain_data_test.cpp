// The terrain description table of cc.Terrain:create, read into the
// engine's record: defaults, detail-map slots, and the refused fifth map.
#include <gtest/gtest.h>

#include "3d/lua_cc_3d_terrain_data.h"
#include "lua_harness.h"

namespace {

class TerrainDescription : public LuaFixture {
protected:
    // The result is the reader's own verdict, and the values land in the caller's record, which a
    // test may fill beforehand or use again.
    bool read(const std::string& table, cc::Terrain::TerrainData* data)
    {
        return read_terrain_data(L, push(table), data, "test");
    }
};

TEST_F(TerrainDescription, EmptyTableGivesTheDefaults)
{
    cc::Terrain::TerrainData data;
    // A value that differs from the default is set first, so the 2 expected below must have been
    // written by the reader and not left over from the record.
    data._mapHeight = 99;
    ASSERT_TRUE(read("{}", &data));
    EXPECT_EQ(data._chunkSize.width, 32);
    EXPECT_EQ(data._chunkSize.height, 32);
    EXPECT_EQ(data._mapHeight, 2);
    EXPECT_FLOAT_EQ(data._mapScale, 0.1f);
    EXPECT_EQ(data._skirtHeightRatio, 1);
    EXPECT_EQ(data._detailMapAmount, 0);
    EXPECT_TRUE(data._heightMapSrc.empty() && data._alphaMapSrc.empty());
    // A null state or a null record is answered with false.
    EXPECT_FALSE(read_terrain_data(nullptr, 1, &data, "test"));
    EXPECT_FALSE(read_terrain_data(L, 1, nullptr, "test"));
}

TEST_F(TerrainDescription, FieldsAndDetailMaps)
{
    cc::Terrain::TerrainData data;
    // The amount and the list are read independently: 2.9 is cut to 2, yet the third slot is still
    // filled. The string in the middle is skipped without moving the later entry forward.
    ASSERT_TRUE(read("{_chunkSize = {width = 8, height = 16}, _heightMapSrc = 'h.png', _mapHeight = 5,"
                     " _detailMapAmount = 2.9, _detailMaps = {{_detailMapSrc = 'a.png', _detailMapSize = 12},"
                     " 'skipped', {_detailMapSrc = 'c.png'}}}",
                     &data));
    EXPECT_EQ(data._chunkSize.width, 8);
    EXPECT_EQ(data._chunkSize.height, 16);
    EXPECT_EQ(data._heightMapSrc, "h.png");
    EXPECT_EQ(data._mapHeight, 5);
    EXPECT_EQ(data._detailMapAmount, 2) << "truncated";
    EXPECT_EQ(data._detailMaps[0]._detailMapSrc, "a.png");
    EXPECT_EQ(data._detailMaps[0]._detailMapSize, 12);
    EXPECT_TRUE(data._detailMaps[1]._detailMapSrc.empty()) << "an entry that is no table keeps its slot";
    EXPECT_EQ(data._detailMaps[2]._detailMapSrc, "c.png");
    EXPECT_EQ(data._detailMaps[2]._detailMapSize, 0) << "an absent size reads 0";
    // The entries are empty tables, so it is their number that gets the description refused, not
    // their content.
    EXPECT_FALSE(read("{_detailMaps = {{}, {}, {}, {}, {}}}", &data)) << "a fifth map is refused";
}

} // namespace
