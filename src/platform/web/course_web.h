// The page's side of course codes (course_web.cpp), for sys_web.cpp.
#pragma once

// Takes the code from the page's address, once the page has started; a bad
// one stops the game with a word on the page.
void course_web_start();

// At every poll: tells the page the round's result when its last hole is
// holed, once a round.
void course_web_watch();

// Whether the round's last leaderboard is up, its totals the round's.
bool course_web_round_over();
