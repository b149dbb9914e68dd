// ArchiveManager: the final league tables of the last three months, laid out in one scrolling
// list: a heading per month with its time frame, then a block per league tier.
#pragma once

#include <string>

#include "engine/object.h"
#include "game/screens/StandingsRecords.h"

namespace game {

class JsonValue;

class ArchiveManager : public engine::Behaviour {
  public:
    static ArchiveManager* ins;

    engine::ObjectRef contentParent;
    // Shown while no month has a table to show (may be absent).
    engine::ObjectRef emptyNotice;
    engine::Template archiveTimeTemplate;         // a month heading; its first child has the text
    engine::Template archiveElementTemplate;      // a league block (LeagueElementArchive)
    engine::Template archiveListElementTemplate;  // a player row (PlayerLeagueItem)

    void on_create() override;
    void on_destroy() override;

    // Loads and shows the archive.
    void LoadArchiveLeague();
    void OnArchiveDataLoaded(const JsonValue& reply);

  private:
    void ClearList();
    void DisplayData_Month1(const Month1& month) { DisplayMonth(month); }
    void DisplayData_Month2(const Month2& month) { DisplayMonth(month); }
    void DisplayData_Month3(const Month3& month) { DisplayMonth(month); }
    void DisplayMonth(const ArchiveMonth& month);
    void AddTimeFrame(const Months& months);
    void AddLeagueElement(const std::string& league, const ArchiveLeagueList& entry);
};

}  // namespace game
