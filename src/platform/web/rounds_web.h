// Your rounds on the page (rounds_web.cpp), for replay_web.cpp: every run
// the page records is handed to the page to keep (web/rounds.js keeps it in
// the browser's storage) from the end of its first hole on, and a replay
// watched on it at each of its rounds' ends. The page asks here, in C++, for
// the list, the archive of every round and what an archive holds, so that
// the page and the desktop read rounds alike (rounds_list.h,
// rounds_archive.h).
#pragma once

// Recording: the run's name is fixed now and the recorder's writes go to
// the page from the end of the first hole on.
void rounds_web_record();
// Watching: a round of the replay is over; the page gets the replay, with
// the results played so far, to keep as a watched one.
void rounds_web_watched();
