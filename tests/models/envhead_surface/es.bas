STILL WATER: ONE FIXED CELL AT 10.5 UNDER AN OVERLAND NODE OF 10 BY 10 (BED 10, HEAD 10.5)
AND A CHANNEL SEGMENT (BED 10, STAGE 10.5); NOTHING MOVES; ONE STEADY STEP OF 1
         1         1         1         1         4         1

         1         0
CONSTANT        -1
    -999.0       0.0
CONSTANT      10.5
       1.0         1       1.0
