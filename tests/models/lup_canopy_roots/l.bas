LAND USE OF THE CANOPY AND ROOT ZONE: ONE ROW OF THREE COLUMNS OF 2 BY 1 OVER PSEUDO-SOIL LAYERS 10-9 AND 9-8
COLUMNS 1 AND 2 ACTIVE, COLUMN 3 HELD AT 20 IN BOTH LAYERS; TWO PERIODS OF TWO STEPS OF ONE DAY
         2         1         3         2         4

         1         0
INTERNAL 1 (FREE) -1
1 1 -1
INTERNAL 1 (FREE) -1
1 1 -1
    -999.0       0.0
CONSTANT 20.0
CONSTANT 20.0
       2.0         2       1.0        TR         0
       2.0         2       1.0        TR         0
