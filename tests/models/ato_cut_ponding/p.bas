STRIP OF THREE OVERLAND NODES OF 10 BY 10 (BED 10), DRY AT THE START; A SOURCE OF 0.3 AT NODE 1 IN PERIOD 2
OVER ONE CONFINED LAYER, CELL 3 HELD AT 5; TWO PERIODS OF 1 DAY UNDER ADAPTIVE TIME STEPPING
         1         1         3         2         1

         1         0
INTERNAL         1        (3I3)         0
  1  1 -1
    -999.0       0.0
CONSTANT       5.0
       1.0         1       1.0        TR         0
       1.0         1       1.0        TR         0
