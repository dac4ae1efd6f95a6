CONDUIT INPUT: ONE LAYER, ONE ROW, THREE COLUMNS OF 100 BY 100
TOP 20, BOTTOM 0, NO STRESS PERIOD
         1         1         3         0         1

         1         0
INTERNAL 1 (FREE) -1
1 1 1
    -999.0       0.0
CONSTANT       10.0
