PONDED STRIP: THREE OVERLAND NODES OF 10 BY 10 (BED 10) OVER ONE LAYER; A SOURCE OF 0.2 AT NODE 1,
CELL 3 HELD AT 5; TEN TRANSIENT STEPS OF 100
         1         1         3         1         1

         1         0
INTERNAL         1        (3I3)         0
  1  1 -1
    -999.0       0.0
CONSTANT       5.0
    1000.0        10       1.0        TR         0
