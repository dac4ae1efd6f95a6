CLOSED POND: ONE OVERLAND NODE OF 10 BY 10, BED 10, HEAD 10.5, OVER ONE FIXED CELL AT 10.5;
STEADY FLOW (NONE), 100 TRANSPORT STEPS OF 0.1, DECAY 0.1
         1         1         1         1         4         1

         1         0
CONSTANT        -1
    -999.0       0.0
CONSTANT      10.5
      10.0       100       1.0
