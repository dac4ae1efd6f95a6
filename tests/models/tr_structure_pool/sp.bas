STRUCTURE POOL: TWO CHANNEL SEGMENTS AT STAGE 11 JOINED BY A CHANNEL-STRUCTURE LINK;
NO ACTIVE CELLS; STEADY FLOW (NONE), 50 TRANSPORT STEPS OF 1
         1         1         2         1         4         1

         1         0
CONSTANT         0
    -999.0       0.0
CONSTANT      11.0
      50.0        50       1.0
